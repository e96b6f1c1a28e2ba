/*
 * Finds, inflates and parses the parts of an open zip archive. parse makes a new part and passes
 * it to parse_into, which gets the bytes from read; read in turn finds the entry with locate,
 * checks its size and inflates it with libdeflate, or through libzip where that does not apply.
 * The bytes sit in memory from pugixml's allocator, because the document takes them over and frees
 * them. Relationship parts, once parsed, are turned into entries with resolved targets.
 */
#include "part_reader.hpp"

#include "xml_memory.hpp"
#include "xml_names.hpp"
#include "zip_handles.hpp"

#include <cstring>

namespace velmora::pptx {

bool part_reader::has(const std::string& part) const
{
    return locate(part) >= 0;
}

zip_int64_t part_reader::locate(const std::string& part) const
{
    const zip_int64_t exact = zip_name_locate(archive_, part.c_str(), 0);
    if (exact >= 0)
        return exact;
    // Built on the first name that has no exact match, then kept, so archives with consistent
    // spelling do not pay for it. If two names fold alike, emplace keeps the first.
    if (!folded_) {
        folded_ = true;
        const zip_int64_t entries = zip_get_num_entries(archive_, 0);
        for (zip_int64_t i = 0; i < entries; ++i) {
            if (const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0))
                folded_names_.emplace(lower_ascii(name), i);
        }
    }
    const auto found = folded_names_.find(lower_ascii(part));
    return found == folded_names_.end() ? -1 : found->second;
}

std::pair<char*, size_t> part_reader::read(const std::string& part)
{
    const zip_int64_t index = locate(part);
    if (index < 0)
        throw pptx_error(
            sentence(VELMORA_TR("pptx", "%1 is damaged: the part /%2 is missing"), {in_quotes(file_name_), part}));
    zip_stat_t stat;
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
        throw pptx_error(
            sentence(VELMORA_TR("pptx", "%1 is damaged: %2"), {in_quotes(file_name_), zip_failure_text(archive_)}));
    // Checked before the buffer is allocated, so the declared size alone cannot claim the memory.
    if (static_cast<long long>(stat.size) > max_part_bytes)
        refuse_too_large(file_name_, sentence(VELMORA_TR("pptx", "the part /%1 is larger than %2 uncompressed "
                                                                 "(refused as a possible zip bomb)"),
                                              {part, mib(max_part_bytes)}));
    const size_t size = static_cast<size_t>(stat.size);
    // Asks for at least one byte, because an allocator may return null for zero and that would be
    // taken for exhausted memory. The unique_ptr frees the buffer on each throw below.
    std::unique_ptr<char, void (*)(void*)> buffer(
        static_cast<char*>(pugi::get_memory_allocation_function()(size ? size : 1)),
        pugi::get_memory_deallocation_function());
    if (!buffer)
        refuse_too_large(file_name_,
                         sentence(VELMORA_TR("pptx", "its XML needs more than %1 of memory (reached at /%2)"),
                                  {mib(max_xml_memory), part}));
    // False means the entry is not stored with deflate; the same buffer is then filled through
    // libzip. Empty parts skip both.
    if (size > 0 && codec_.inflate_entry(archive_, static_cast<zip_uint64_t>(index), stat, buffer.get()))
        return {buffer.release(), size};
    zip_file_handle file(zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0));
    if (!file)
        throw pptx_error(sentence(VELMORA_TR("pptx", "%1: cannot read the part /%2: %3"),
                                  {in_quotes(file_name_), part, zip_failure_text(archive_)}));
    zip_int64_t got = size == 0 ? 0 : zip_fread(file.get(), buffer.get(), size);
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size)
        throw pptx_error(sentence(VELMORA_TR("pptx", "%1 is damaged: cannot read the part /%2: %3"),
                                  {in_quotes(file_name_), part, zip_failure_text(file.get())}));
    return {buffer.release(), size};
}

std::shared_ptr<xml_part> part_reader::parse(const std::string& part_name)
{
    auto part = std::make_shared<xml_part>();
    part->name = part_name;
    parse_into(*part);
    return part;
}

void part_reader::parse_into(xml_part& into)
{
    const std::string& part_name = into.name;
    // From here the buffer is a bare pointer until the document takes it over, so nothing that can
    // throw belongs in between.
    auto [buffer, size] = read(part_name);
    xml_part* part = &into;
    part->loaded_size = size;
    // Must be read before the load, which parses in place and overwrites the buffer.
    part->had_bom = size >= 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0;
    forget_noted_namespaces();
    pugi::xml_parse_result result = part->doc.load_buffer_inplace_own(buffer, size, parse_options, pugi::encoding_utf8);
    // Tested before the general failure, since running out of memory is also a failed result and
    // would be reported as malformed XML.
    if (result.status == pugi::status_out_of_memory)
        refuse_too_large(file_name_,
                         sentence(VELMORA_TR("pptx", "its XML needs more than %1 of memory (reached at /%2)"),
                                  {mib(max_xml_memory), part_name}));
    if (!result)
        throw pptx_error(
            sentence(VELMORA_TR("pptx", "%1 is damaged: the part /%2 is not well-formed XML (%3 at byte %4)"),
                     {in_quotes(file_name_), part_name, result.description(), std::to_string(result.offset)}));
}

std::vector<relationship> relationships_in(const pugi::xml_document& rels, const std::string& source_part)
{
    std::vector<relationship> found;
    for (pugi::xml_node child : rels.document_element().children()) {
        if (!is_element(child, ns::package_rels, "Relationship"))
            continue;
        relationship entry;
        entry.id = child.attribute("Id").value();
        entry.type = child.attribute("Type").value();
        // A missing TargetMode reads as an empty string and so counts as internal.
        entry.external = std::strcmp(child.attribute("TargetMode").value(), "External") == 0;
        const std::string target = child.attribute("Target").value();
        entry.target = entry.external ? target : resolve_target(source_part, target);
        // The node stays valid only as long as the document passed in.
        entry.node = child;
        found.push_back(std::move(entry));
    }
    return found;
}

} // namespace velmora::pptx
