#include "deflate_codec.hpp"
#include "presentation.hpp"
#include "xml_names.hpp"
#include "zip_handles.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

namespace velmora::pptx {
namespace {

namespace fs = std::filesystem;

constexpr const char* presentation_main_type =
    "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml";
constexpr const char* vba_project_type = "http://schemas.microsoft.com/office/2006/relationships/vbaProject";
constexpr const char* signature_origin_type =
    "http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/origin";

struct string_writer : pugi::xml_writer
{
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

std::string serialise(const pugi::xml_document& doc, bool bom, size_t expected_size)
{
    string_writer writer;
    writer.out.reserve(expected_size + expected_size / 4 + 64);
    if (bom)
        writer.out = "\xEF\xBB\xBF";
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.out;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Edits the package around the slides: content type, macros and signature parts.
class package_editor
{
public:
    package_editor(zip_t* archive, const std::string& file_name) : archive_(archive), file_name_(file_name) {}

    bool has(const std::string& part) { return locate_part(archive_, part) >= 0; }

    std::unique_ptr<pugi::xml_document> parse(const std::string& part)
    {
        const zip_int64_t index = locate_part(archive_, part);
        zip_stat_t stat;
        if (index < 0 || zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
            static_cast<long long>(stat.size) > max_part_bytes)
            throw pptx_error("save: cannot read the part /" + part + " of \"" + file_name_ + "\"");
        zip_file_handle file(zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0));
        std::string content(static_cast<size_t>(stat.size), '\0');
        if (!file || (stat.size > 0 && zip_fread(file.get(), content.data(), content.size()) !=
                                           static_cast<zip_int64_t>(content.size())))
            throw pptx_error("save: cannot read the part /" + part + " of \"" + file_name_ + "\"");
        auto doc = std::make_unique<pugi::xml_document>();
        boms_[part] = content.compare(0, 3, "\xEF\xBB\xBF") == 0;
        if (!doc->load_buffer(content.data(), content.size(), parse_options, pugi::encoding_utf8))
            throw pptx_error("save: the part /" + part + " of \"" + file_name_ + "\" is not well-formed XML");
        return doc;
    }

    void replace(const std::string& part, const std::string& content)
    {
        const zip_int64_t index = locate_part(archive_, part);
        zip_source_t* source = codec_.deflated_source(archive_, content);
        if (zip_file_replace(archive_, static_cast<zip_uint64_t>(index), source, 0) != 0) {
            zip_source_free(source);
            throw pptx_error("save: cannot replace the part /" + part + ": " + zip_strerror(archive_));
        }
    }

    void replace(const std::string& part, const pugi::xml_document& doc)
    {
        replace(part, serialise(doc, boms_[part], 0));
    }

    void remove(const std::string& part)
    {
        const zip_int64_t index = locate_part(archive_, part);
        if (index >= 0)
            zip_delete(archive_, static_cast<zip_uint64_t>(index));
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> result;
        const zip_int64_t count = zip_get_num_entries(archive_, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            if (const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0))
                result.emplace_back(name);
        }
        return result;
    }

private:
    zip_t* archive_;
    std::string file_name_;
    std::map<std::string, bool> boms_;
    deflate_codec codec_;
};

// Drops the relationships of the given type from a .rels part; gives the removed targets as part names.
std::vector<std::string> drop_relationships(package_editor& editor, const std::string& source_part, const char* type)
{
    std::vector<std::string> targets;
    const std::string rels = rels_part_of(source_part);
    if (!editor.has(rels))
        return targets;
    auto doc = editor.parse(rels);
    pugi::xml_node root = doc->document_element();
    for (pugi::xml_node child = root.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (is_element(child, ns::package_rels, "Relationship") &&
            std::strcmp(child.attribute("Type").value(), type) == 0) {
            std::string target = child.attribute("Target").value();
            targets.push_back(resolve_target(source_part, target));
            root.remove_child(child);
        }
        child = next;
    }
    if (!targets.empty())
        editor.replace(rels, *doc);
    return targets;
}

// Adjusts [Content_Types].xml: the main part's type, and no overrides for parts that were left out.
void fix_content_types(package_editor& editor, const std::string& main_part, bool set_main_type,
                       const std::set<std::string>& removed)
{
    const std::string name = "[Content_Types].xml";
    auto doc = editor.parse(name);
    bool changed = false;
    pugi::xml_node root = doc->document_element();
    for (pugi::xml_node entry = root.first_child(); entry;) {
        pugi::xml_node next = entry.next_sibling();
        if (is_element(entry, ns::content_types, "Override")) {
            std::string part = lower(entry.attribute("PartName").value());
            if (set_main_type && part == "/" + lower(main_part)) {
                entry.attribute("ContentType").set_value(presentation_main_type);
                changed = true;
            } else if (removed.count(part.substr(1))) {
                root.remove_child(entry);
                changed = true;
            }
        }
        entry = next;
    }
    if (changed)
        editor.replace(name, *doc);
}

// The .pptx copy declares a plain presentation: PowerPoint refuses a .pptx that declares a slide show,
// a template or macros, and a .pptx cannot carry a VBA project. A signature no longer verifies once
// the slides changed, so it is left out, as Office does.
void adjust_package(package_editor& editor, const presentation& deck, const std::string& target, bool edited)
{
    std::set<std::string> removed;
    const bool plain_name = ends_with(lower(target), ".pptx");
    const bool set_main_type = plain_name && deck.main_content_type != presentation_main_type;
    if (plain_name && deck.main_content_type.find("macroEnabled") != std::string::npos) {
        for (const auto& vba : drop_relationships(editor, deck.main_part, vba_project_type)) {
            removed.insert(lower(vba));
            removed.insert(lower(rels_part_of(vba)));
            const std::string vba_rels = rels_part_of(vba);
            if (editor.has(vba_rels)) {
                auto doc = editor.parse(vba_rels);
                for (pugi::xml_node rel : doc->document_element().children()) {
                    const std::string part_target = rel.attribute("Target").value();
                    if (!part_target.empty() && std::strcmp(rel.attribute("TargetMode").value(), "External") != 0)
                        removed.insert(lower(resolve_target(vba, part_target)));
                }
            }
        }
    }
    if (edited || set_main_type) {
        for (const auto& origin : drop_relationships(editor, "", signature_origin_type)) {
            removed.insert(lower(origin));
            const std::string signature_folder = lower(folder_of(origin));
            for (const auto& entry : editor.names()) {
                if (!signature_folder.empty() && lower(entry).rfind(signature_folder, 0) == 0)
                    removed.insert(lower(entry));
            }
        }
    }
    for (const auto& entry : editor.names()) {
        if (removed.count(lower(entry)))
            editor.remove(entry);
    }
    if (set_main_type || !removed.empty())
        fix_content_types(editor, deck.main_part, set_main_type, removed);
}

std::vector<char> read_source(zip_source_t* source)
{
    zip_stat_t stat;
    if (zip_source_stat(source, &stat) != 0 || zip_source_open(source) != 0)
        throw pptx_error("save: cannot read back the written archive: " +
                         std::string(zip_error_strerror(zip_source_error(source))));
    std::vector<char> bytes(static_cast<size_t>(stat.size));
    zip_int64_t got = zip_source_read(source, bytes.data(), bytes.size());
    zip_source_close(source);
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size)
        throw pptx_error("save: cannot read back the written archive");
    return bytes;
}

std::string random_suffix()
{
    std::random_device device;
    std::uniform_int_distribution<unsigned> digits(0, 0xFFFFFF);
    char text[16];
    std::snprintf(text, sizeof text, "%06x", digits(device));
    return text;
}

// Writes bytes to a temporary file beside target and renames it over target, so no partial file remains.
void write_atomically(const std::vector<char>& bytes, const std::string& utf8_target)
{
    const fs::path target = fs::u8path(utf8_target);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    const fs::path temporary =
        folder / fs::u8path(".~" + target.filename().u8string() + "." + random_suffix() + ".tmp");
    auto fail = [&](const std::string& why) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw pptx_error("save: cannot write \"" + utf8_target + "\": " + why);
    };
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            fail(std::strerror(errno));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out)
            fail(std::strerror(errno));
        out.close();
        if (!out)
            fail(std::strerror(errno));
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error)
        fail(error.message());
}

} // namespace

void save_presentation(const presentation& deck, const std::string& utf8_path)
{
    zip_source_t* source = nullptr;
    zip_handle archive = open_zip_in_memory(deck.zip_bytes, deck.file_name, &source);
    zip_source_handle kept_source(source);
    package_editor editor(archive.get(), deck.file_name);

    bool edited = false;
    std::set<const xml_part*> written;
    for (const auto& part : deck.slides) {
        if (part->changed && written.insert(part.get()).second) {
            editor.replace(part->name, serialise(part->doc, part->had_bom, part->loaded_size));
            edited = true;
        }
    }
    adjust_package(editor, deck, utf8_path, edited);

    if (zip_close(archive.get()) != 0)
        throw pptx_error("save: cannot build the package for \"" + utf8_path + "\": " + zip_strerror(archive.get()));
    (void)archive.release(); // zip_close freed it
    write_atomically(read_source(kept_source.get()), utf8_path);
}

} // namespace velmora::pptx
