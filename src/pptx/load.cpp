/*
 * Opens a .pptx file and turns it into a deck whose slides are parsed on demand. The file is read
 * whole into memory, its zip directory is checked against size limits, and the main part is
 * reached through the package relationships. The slide list then yields slides that have only a
 * name, while layouts, masters and themes are parsed at once and shared between slides.
 * parse_slide later fills a slide through the reader the deck keeps, so it works only while that
 * reader is there. Files that cannot be used are refused with a pptx_error worded for the user.
 */
#include "error_text.hpp"
#include "part_reader.hpp"
#include "presentation.hpp"
#include "sentence.hpp"
#include "xml_memory.hpp"
#include "xml_names.hpp"
#include "zip_handles.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <set>

namespace velmora::pptx {

// The open archive of a deck, over its bytes in memory: the structure and the slides are parsed through it.
class package_reader
{
public:
    package_reader(const std::vector<char>& bytes, const std::string& name)
        : archive_(open_zip_in_memory(bytes, name)), parts_(archive_.get(), name)
    {
        // The count is tested before the loop, so an archive with a huge directory is refused
        // before the set of names can grow with it.
        const zip_int64_t entries = zip_get_num_entries(archive_.get(), 0);
        if (entries > max_entries)
            throw pptx_error(sentence(VELMORA_TR("pptx", "%1 holds %2 entries, more than any presentation needs: "
                                                         "refused as a possible zip bomb"),
                                      {in_quotes(name), std::to_string(entries)}));
        // Sums the uncompressed sizes the entries declare. It is compared with the limit on each
        // turn, so many entries that are each acceptable still cannot add up to more than
        // max_total_bytes.
        long long declared = 0;
        // Names are folded to lower case, so ppt/slides/Slide1.xml and ppt/slides/slide1.xml count
        // as duplicates. part_reader::locate also falls back to folded names, and could not tell
        // such a pair apart.
        std::set<std::string> names;
        for (zip_int64_t i = 0; i < entries; ++i) {
            zip_stat_t stat;
            if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0)
                continue;
            // Readers disagree on which of two same-named entries counts: one would be translated, the other shown.
            if (stat.name && !names.insert(lower_ascii(stat.name)).second)
                throw pptx_error(sentence(VELMORA_TR("pptx", "%1 is damaged: it holds two entries named %2"),
                                          {in_quotes(name), stat.name}));
            if (stat.valid & ZIP_STAT_SIZE)
                declared += static_cast<long long>(stat.size);
            // No entry can hold more compressed bytes than the whole file, nor inflate beyond deflate's
            // largest ratio (about 1:1032): memory is never reserved for a size that cannot be real.
            const std::string entry = stat.name ? stat.name : "?";
            // Must come before the ratio test: it bounds comp_size by the size of the file, which
            // keeps the multiplication below from wrapping round in 64 bits.
            if ((stat.valid & ZIP_STAT_COMP_SIZE) && stat.comp_size > bytes.size())
                throw pptx_error(sentence(VELMORA_TR("pptx", "%1 is damaged: the entry %2 claims more compressed "
                                                             "bytes than the file holds"),
                                          {in_quotes(name), entry}));
            // The factor lies a little above deflate's real limit, and the constant leaves room
            // for tiny entries. An entry of 1,000 compressed bytes may declare up to 1,000 * 1100
            // + 4096 = 1,104,096 bytes; one byte more is refused.
            if ((stat.valid & ZIP_STAT_COMP_SIZE) && (stat.valid & ZIP_STAT_SIZE) &&
                stat.size > stat.comp_size * 1100 + 4096)
                throw pptx_error(sentence(VELMORA_TR("pptx", "%1 is damaged: the entry %2 declares an uncompressed "
                                                             "size its compressed bytes cannot hold"),
                                          {in_quotes(name), entry}));
            if (declared > max_total_bytes)
                throw pptx_error(sentence(VELMORA_TR("pptx", "%1 declares more than 4 GiB of uncompressed content: "
                                                             "refused as a possible zip bomb"),
                                          {in_quotes(name)}));
        }
    }

    bool has(const std::string& part) const { return parts_.has(part); }
    std::shared_ptr<xml_part> parse(const std::string& part) { return parts_.parse(part); }

    // The bytes the part takes in the file; 0 when it is not there.
    unsigned long long stored_size(const std::string& part) const
    {
        // locate returns a negative index for a missing part, so that is tested before the cast to
        // unsigned. An entry whose compressed size libzip does not know also counts as 0.
        const zip_int64_t index = parts_.locate(part);
        zip_stat_t stat;
        if (index < 0 || zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_COMP_SIZE))
            return 0;
        return stat.comp_size;
    }
    // Fills a part the caller already holds, where parse makes a new one. parse_slide needs this,
    // since the deck's slides exist by name before they are parsed.
    void parse_into(xml_part& part) { parts_.parse_into(part); }

private:
    // Must stay declared before parts_, which is built from its raw handle: members are
    // initialised in this order and destroyed in the reverse one.
    zip_handle archive_;
    part_reader parts_;
};

namespace {

namespace fs = std::filesystem;

// These types are compared for exact equality. The Strict format spells its types with another
// prefix, so they match none of these and are recognised by is_strict instead.
constexpr const char* office_document_type =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr const char* slide_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide";
constexpr const char* layout_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout";
constexpr const char* master_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideMaster";
constexpr const char* theme_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";

// The first bytes of an OLE2 compound file: a legacy Office document, or a password-protected package.
constexpr unsigned char ole_magic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The file opened for reading, or pptx_error saying why it cannot be: not a regular file, not there, not readable.
std::ifstream open_for_reading(const std::string& utf8_path)
{
    // The status is checked before the stream is opened, because opening is what could block. A
    // missing file passes this call and gets its own message just below.
    const fs::file_status status = refuse_unless_regular_file(utf8_path);
    if (!fs::exists(status))
        throw pptx_error(
            sentence(VELMORA_TR("pptx", "cannot open %1: the file does not exist"), {in_quotes(utf8_path)}));
    std::ifstream in(fs::u8path(utf8_path), std::ios::binary);
    if (!in)
        throw pptx_error(sentence(VELMORA_TR("pptx", "cannot open %1: %2"),
                                  {in_quotes(utf8_path), file_error_text(last_file_error())}));
    return in;
}

// The file's bytes.
std::vector<char> read_whole_file(const std::string& utf8_path)
{
    std::ifstream in = open_for_reading(utf8_path);
    // The size comes from seeking to the end. tellg gives -1 when the stream cannot tell, which is
    // why the value is kept signed and tested before it is used as a length.
    in.seekg(0, std::ios::end);
    const auto size = static_cast<long long>(in.tellg());
    if (size < 0)
        throw pptx_error(
            sentence(VELMORA_TR("pptx", "cannot read %1: its size cannot be determined"), {in_quotes(utf8_path)}));
    // Tested before the vector is allocated, so an oversized file costs no memory.
    if (size > max_total_bytes)
        throw pptx_error(
            sentence(VELMORA_TR("pptx", "cannot open %1: the file is larger than 4 GiB"), {in_quotes(utf8_path)}));
    in.seekg(0);
    std::vector<char> bytes(static_cast<size_t>(size));
    // A file that shrank after it was measured delivers fewer bytes than asked, which also fails
    // the stream, so a partly filled buffer is not returned. An empty file passes with an empty
    // vector and is left to refuse_non_zip.
    if (!in.read(bytes.data(), size))
        throw pptx_error(sentence(VELMORA_TR("pptx", "cannot read %1: %2"),
                                  {in_quotes(utf8_path), file_error_text(last_file_error())}));
    return bytes;
}

// Puts a zero byte after each character, which is how UTF-16 little endian stores ASCII: "Ab"
// becomes 41 00 62 00. Stream names in an OLE2 directory are written that way. The whole file is
// searched, at any offset, without parsing the directory.
bool contains_utf16(const std::vector<char>& bytes, const char* ascii)
{
    std::string wide;
    for (const char* c = ascii; *c; ++c) {
        wide += *c;
        wide += '\0';
    }
    return std::search(bytes.begin(), bytes.end(), wide.begin(), wide.end()) != bytes.end();
}

// Tells what a file that is no zip package is, in words a user can act on.
[[noreturn]] void refuse_non_zip(const std::vector<char>& bytes, const std::string& name)
{
    if (bytes.empty())
        throw pptx_error(
            sentence(VELMORA_TR("pptx", "%1 is empty (0 bytes): it is not a presentation"), {in_quotes(name)}));
    // The length test guards memcmp, which would otherwise read past the end of a file shorter
    // than 8 bytes.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), ole_magic, 8) == 0) {
        // An encrypted package is an OLE2 file that holds the real zip in a stream of this name,
        // so a modern .pptx with a password arrives here rather than at the zip reader.
        if (contains_utf16(bytes, "EncryptedPackage"))
            throw pptx_error(sentence(VELMORA_TR("pptx", "%1 is a password-protected presentation: open it in "
                                                         "PowerPoint, remove the password and save it again as .pptx"),
                                      {in_quotes(name)}));
        if (contains_utf16(bytes, "PowerPoint Document")) // untranslated: a stream name
            throw pptx_error(sentence(VELMORA_TR("pptx", "%1 is a legacy PowerPoint 97-2003 presentation (.ppt) "
                                                         "under another name: give it the .ppt extension, or save "
                                                         "it as .pptx in PowerPoint"),
                                      {in_quotes(name)}));
        // Reached when neither stream name occurs, for example with a legacy file of another
        // Office program.
        throw pptx_error(sentence(VELMORA_TR("pptx", "%1 is an OLE compound file (a legacy Office document or a "
                                                     "password-protected one), not a .pptx presentation"),
                                  {in_quotes(name)}));
    }
    throw pptx_error(
        sentence(VELMORA_TR("pptx", "%1 is not a .pptx presentation: it is not a zip package"), {in_quotes(name)}));
}

// The package's internal relationships of a part, by id.
std::map<std::string, relationship> read_relationships(package_reader& reader, const std::string& source_part)
{
    // A part without a .rels part simply has no relationships, so the empty map is a normal
    // result. External ones are left out because their target is not a part of the package. If an
    // id occurs twice, the later one wins.
    std::map<std::string, relationship> by_id;
    const std::string rels = rels_part_of(source_part);
    if (!reader.has(rels))
        return by_id;
    auto part = reader.parse(rels);
    for (const relationship& found : relationships_in(part->doc, source_part)) {
        if (!found.external)
            by_id[found.id] = found;
    }
    // Use only the plain values of the result: the node in each relationship points into the
    // document parsed here, which ends with this function.
    return by_id;
}

// An Override for the exact part beats a Default for its extension. For ppt/presentation.xml the
// name looked up is "/ppt/presentation.xml" and the extension "xml"; without a matching Override
// the Default for xml is returned. The result is empty when neither exists. Names and extensions
// are compared without regard to case.
std::string content_type_of(package_reader& reader, const std::string& part_name, const std::string& file_name)
{
    if (!reader.has("[Content_Types].xml"))
        throw pptx_error(
            sentence(VELMORA_TR("pptx", "%1 is damaged: it has no [Content_Types].xml"), {in_quotes(file_name)}));
    auto types = reader.parse("[Content_Types].xml");
    const std::string lower_name = lower_ascii("/" + part_name);
    // For a name without a dot, rfind gives npos and adding 1 wraps to 0, so the whole name, slash
    // included, is taken as the extension.
    std::string extension = lower_name.substr(lower_name.rfind('.') + 1);
    std::string by_default;
    std::string found;
    for (pugi::xml_node entry : types->doc.document_element().children()) {
        if (is_element(entry, ns::content_types, "Override")) {
            const std::string part = entry.attribute("PartName").value();
            // The loop does not stop at a match, so a malformed Override anywhere in the list
            // refuses the file, even after the wanted one was found.
            if (part.empty() || part[0] != '/')
                throw pptx_error(sentence(VELMORA_TR("pptx", "%1 is damaged: its [Content_Types].xml has an Override "
                                                             "without a part name"),
                                          {in_quotes(file_name)}));
            // The first matching Override with a content type is kept, while among matching
            // Defaults the last one counts.
            if (found.empty() && lower_ascii(part) == lower_name)
                found = entry.attribute("ContentType").value();
        } else if (is_element(entry, ns::content_types, "Default")) {
            if (lower_ascii(entry.attribute("Extension").value()) == extension)
                by_default = entry.attribute("ContentType").value();
        }
    }
    return found.empty() ? by_default : found;
}

bool is_strict(const std::string& uri)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that does not scan the rest of the string.
    return uri.rfind(ns::strict_prefix, 0) == 0;
}

[[noreturn]] void refuse_strict(const std::string& name)
{
    throw pptx_error(sentence(VELMORA_TR("pptx", "%1 is in the Strict Open XML format, which this program cannot "
                                                 "read: open it in PowerPoint and save it as a standard PowerPoint "
                                                 "Presentation (.pptx)"),
                              {in_quotes(name)}));
}

// Says what a package whose main part is no presentation holds instead.
[[noreturn]] void refuse_other_document(const std::string& name, pugi::xml_node root)
{
    const std::string local = local_name(root.name());
    const std::string uri = namespace_uri(root, root.name());
    // Tested before the local names: the root of a Strict presentation is also called
    // "presentation", but in another namespace, so it fails the check in open_package and ends up
    // here.
    if (is_strict(uri))
        refuse_strict(name);
    if (local == "document")
        throw pptx_error(
            sentence(VELMORA_TR("pptx", "%1 is a Word document, not a PowerPoint presentation"), {in_quotes(name)}));
    if (local == "workbook")
        throw pptx_error(
            sentence(VELMORA_TR("pptx", "%1 is an Excel workbook, not a PowerPoint presentation"), {in_quotes(name)}));
    if (local == "themeManager" || local == "theme")
        throw pptx_error(
            sentence(VELMORA_TR("pptx", "%1 is an Office theme, not a PowerPoint presentation"), {in_quotes(name)}));
    throw pptx_error(sentence(VELMORA_TR("pptx", "%1 is an Office package without a presentation (its main part is "
                                                 "<%2>)"),
                              {in_quotes(name), local}));
}

// The layouts, masters and themes read so far. A part that failed is remembered with why: many slides may share a
// damaged layout, which is parsed, and reported, once.
struct style_parts_read
{
    // Both maps are keyed by part name, and a part that was read stands in one of them only.
    // parsed also owns the documents that the raw pointers in slide_styles refer to until the deck
    // takes them over.
    std::map<std::string, std::shared_ptr<xml_part>> parsed;
    std::map<std::string, std::string> failed;
};

// The part a relationship of the given type leads to from source_part, parsed once for the whole deck; null when
// there is none. Throws pptx_error when it cannot be read (the frames then keep a bare autofit).
const xml_part* related_part(package_reader& reader, const std::string& source_part, const char* type,
                             style_parts_read& read)
{
    // An empty name would otherwise mean the package itself and its own relationships.
    // read_slide_styles relies on this to get no theme when there is no master.
    if (source_part.empty())
        return nullptr;
    // The map is ordered by id as text, so rId10 comes before rId2. The first relationship of the
    // wanted type whose part exists is the one taken.
    for (const auto& [id, rel] : read_relationships(reader, source_part)) {
        if (rel.type != type || !reader.has(rel.target))
            continue;
        // Throws the remembered text again instead of parsing the part anew, so each slide that
        // shares a damaged layout takes the same path as the first.
        if (auto failed = read.failed.find(rel.target); failed != read.failed.end())
            throw pptx_error(failed->second);
        // Indexing adds a null entry on the first visit; a null therefore means the part has not
        // been parsed yet.
        auto& part = read.parsed[rel.target];
        if (!part) {
            try {
                part = reader.parse(rel.target);
            } catch (const pptx_error& error) {
                // The null entry has to go, or read_slide_styles would hand it to the deck as a
                // style part. The reference part is dead from here on.
                read.parsed.erase(rel.target);
                read.failed[rel.target] = error.what();
                throw;
            }
        }
        return part.get();
    }
    return nullptr;
}

// Finds each slide's layout, its master and the master's theme; a layout's master and theme are looked up once, as
// many slides share a layout.
void read_slide_styles(package_reader& reader, presentation& deck)
{
    style_parts_read read;
    // The layout's address can serve as the key because related_part returns the same object
    // whenever the same part is asked for.
    std::map<const xml_part*, slide_styles> by_layout;
    pugi::xml_node defaults = child_element(deck.main->doc.document_element(), ns::pml, "defaultTextStyle");
    pugi::xml_node size = child_element(deck.main->doc.document_element(), ns::pml, "sldSz");
    for (const auto& slide : deck.slides) {
        // Set before the layout is looked up, so a slide without a layout, or with a damaged one,
        // still has the deck's default text style and slide size.
        slide->styles.default_text_style = defaults;
        slide->styles.slide_size = size;
        try {
            const xml_part* layout = related_part(reader, slide->name, layout_type, read);
            if (!layout)
                continue;
            // added is true only for the first slide that reaches this layout; later ones copy the
            // finished styles without reading any master or theme relationships.
            auto [known, added] = by_layout.try_emplace(layout);
            slide_styles& styles = known->second;
            if (added) {
                styles.layout = layout;
                styles.default_text_style = defaults;
                styles.slide_size = size;
                styles.master = related_part(reader, layout->name, master_type, read);
                styles.theme = related_part(reader, styles.master ? styles.master->name : "", theme_type, read);
            }
            slide->styles = styles;
        } catch (const pptx_error&) {
            // A damaged layout costs its frames their fitted scale, never the job.
        }
    }
    // The styles hold raw pointers to these parts, so the deck must share ownership: read is
    // destroyed when this function returns.
    for (auto& [name, part] : read.parsed)
        deck.style_parts.push_back(part);
    // There is one note for each damaged part, however many slides use it.
    for (auto& [name, why] : read.failed)
        deck.notes.push_back(
            sentence(VELMORA_TR("pptx", "%1; the text of the slides that use it is not fitted to its shapes"), {why}));
}

} // namespace

// Returns the status for a regular file, and also for one that is missing or cannot be examined,
// which the caller has to tell apart. Symbolic links are followed, so a link to a regular file
// passes.
fs::file_status refuse_unless_regular_file(const std::string& utf8_path)
{
    std::error_code error;
    const auto status = fs::status(fs::u8path(utf8_path), error);
    if (error || !fs::exists(status) || fs::is_regular_file(status))
        return status;
    // Builds the exception without throwing it; the throw stands at each call, so the compiler
    // sees that the path ends there. VELMORA_TR supplies both arguments.
    const auto refuse = [&utf8_path](const char* context, const char* source) {
        return pptx_error(sentence(context, source, {in_quotes(utf8_path)}));
    };
    if (fs::is_directory(status))
        throw refuse(VELMORA_TR("pptx", "cannot open %1: it is a folder, not a presentation"));
    // Opening a named pipe waits for a writer that may never come: refused before it is opened.
    if (fs::is_fifo(status))
        throw refuse(VELMORA_TR("pptx", "cannot open %1: it is a named pipe (FIFO), not a presentation file"));
    if (fs::is_character_file(status) || fs::is_block_file(status))
        throw refuse(VELMORA_TR("pptx", "cannot open %1: it is a device file, not a presentation file"));
    if (fs::is_socket(status))
        throw refuse(VELMORA_TR("pptx", "cannot open %1: it is a socket, not a presentation file"));
    throw refuse(VELMORA_TR("pptx", "cannot open %1: it is not a regular file"));
}

// Adds the compressed size of the slides to that of the whole file. A file of 10 MB whose slides
// take 2 MB of it gives 12 MB. Without a reader the slides count as 0 and only the file's own size
// is left.
unsigned long long room_for_copy(const presentation& deck)
{
    unsigned long long slides = 0;
    for (const auto& part : deck.slides)
        slides += deck.reader ? deck.reader->stored_size(part->name) : 0;
    return deck.zip_bytes.size() + slides;
}

// Judges a file by its first 8 bytes, without opening the archive, so passing here does not mean
// that open_presentation will accept it. With legacy set, an OLE2 file passes too.
void check_presentation_file(const std::string& utf8_path, bool legacy)
{
    std::ifstream in = open_for_reading(utf8_path);
    char first[8] = {};
    in.read(first, sizeof first);
    // A file shorter than 8 bytes fails the read, so the count of bytes received is used rather
    // than the state of the stream. Each signature is compared only when enough bytes came in.
    const auto got = static_cast<size_t>(in.gcount());
    const bool zip = got >= 4 && std::memcmp(first, "PK\x03\x04", 4) == 0;
    const bool ole = got == 8 && std::memcmp(first, ole_magic, 8) == 0;
    if (zip || (legacy && ole))
        return;
    // refuse_non_zip does not return, so the lines below are reached only with legacy set. The
    // whole file is read on this path alone, because the search for stream names needs all of it.
    if (!legacy)
        refuse_non_zip(read_whole_file(utf8_path), utf8_path); // says what the file is instead
    if (got == 0)
        throw pptx_error(
            sentence(VELMORA_TR("pptx", "%1 is empty (0 bytes): it is not a presentation"), {in_quotes(utf8_path)}));
    throw pptx_error(sentence(VELMORA_TR("pptx", "%1 is not a presentation: it is neither a .pptx package nor a "
                                                 "PowerPoint 97-2003 file (.ppt, .pps)"),
                              {in_quotes(utf8_path)}));
}

namespace {

[[noreturn]] void refuse_not_a_slide(const std::string& file_name, const std::string& part)
{
    throw pptx_error(
        sentence(VELMORA_TR("pptx", "%1 is damaged: the part /%2 is not a slide"), {in_quotes(file_name), part}));
}

presentation open_package(const std::string& utf8_path)
{
    // Stands ahead of the first parse, for which part_reader takes its buffers from pugixml's
    // allocation function.
    count_xml_memory();
    presentation deck;
    deck.file_name = utf8_path;
    deck.zip_bytes = read_whole_file(utf8_path);
    const std::vector<char>& bytes = deck.zip_bytes;
    if (bytes.size() < 4 || bytes[0] != 'P' || bytes[1] != 'K')
        refuse_non_zip(bytes, utf8_path);

    // Built over deck.zip_bytes, which must therefore be filled before this and left unchanged
    // while the reader is in use.
    deck.reader = std::make_shared<package_reader>(bytes, utf8_path);
    package_reader& reader = *deck.reader;
    // Asked for explicitly, because read_relationships treats a missing .rels part as an empty
    // list and the file would then be reported as lacking a main part.
    if (!reader.has("_rels/.rels"))
        throw pptx_error(sentence(VELMORA_TR("pptx", "%1 is not an Office package: it has no package relationships"),
                                  {in_quotes(utf8_path)}));
    std::string main_part;
    // The empty source name stands for the package itself. The loop runs to its end even after a
    // match, so if there are several main documents the last in id order is taken.
    for (const auto& [id, rel] : read_relationships(reader, "")) {
        if (rel.type == office_document_type)
            main_part = rel.target;
        else if (is_strict(rel.type) && rel.type.find("/officeDocument") != std::string::npos)
            refuse_strict(utf8_path);
    }
    if (main_part.empty() || !reader.has(main_part))
        throw pptx_error(sentence(VELMORA_TR("pptx", "%1 is not a presentation: the package has no main document part"),
                                  {in_quotes(utf8_path)}));

    auto main = reader.parse(main_part);
    pugi::xml_node root = main->doc.document_element();
    if (!is_element(root, ns::pml, "presentation"))
        refuse_other_document(utf8_path, root);
    deck.main_part = main_part;
    deck.main = main;
    deck.main_content_type = content_type_of(reader, main_part, utf8_path);

    // The relationships only map ids to parts; the order of the slides comes from sldIdLst. An
    // empty list ends the loop at once and leaves a deck without slides.
    const auto rels = read_relationships(reader, main_part);
    std::set<std::string> listed;
    pugi::xml_node list = child_element(root, ns::pml, "sldIdLst");
    for (pugi::xml_node entry = list.first_child(); entry; entry = entry.next_sibling()) {
        if (!is_element(entry, ns::pml, "sldId"))
            continue;
        // A sldId carries two ids: a plain numeric one, and one in the relationships namespace
        // such as rId2. Only the latter leads to a part, hence the lookup by namespace.
        const std::string id = attribute_in(entry, ns::rel, "id");
        auto found = rels.find(id);
        // An external slide relationship ends here as well, since read_relationships has already
        // dropped it.
        if (found == rels.end() || found->second.type != slide_type)
            throw pptx_error(sentence(VELMORA_TR("pptx", "%1 is damaged: the slide list names a slide (%2) that "
                                                         "the package does not hold"),
                                      {in_quotes(utf8_path), id}));
        // A slide part listed twice, in any spelling, is visited once: annotating it twice would double its
        // translations.
        const std::string& target = found->second.target;
        if (!listed.insert(lower_ascii(target)).second)
            continue;
        if (!reader.has(target))
            throw pptx_error(
                sentence(VELMORA_TR("pptx", "%1 is damaged: the part /%2 is missing"), {in_quotes(utf8_path), target}));
        // Only the name is set. The document stays empty, which is how parse_slide knows that the
        // slide still has to be read.
        auto part = std::make_shared<xml_part>();
        part->name = target;
        deck.slides.push_back(part);
    }
    // Comes last, because it walks deck.slides and reads the default text style and slide size
    // from deck.main.
    read_slide_styles(reader, deck);
    return deck;
}

// Runs an operation that parses XML; running out of memory refuses the file as too large.
template <typename operation> auto within_memory(const std::string& file_name, operation&& run)
{
    // Unwinding destroys what run had built before the handler starts, so there is memory again
    // for composing the message. A pptx_error passes through unchanged.
    try {
        return run();
    } catch (const std::bad_alloc&) {
        refuse_too_large(file_name, sentence(VELMORA_TR("pptx", "there is not enough memory to hold it")));
    }
}

} // namespace

presentation open_presentation(const std::string& utf8_path)
{
    return within_memory(utf8_path, [&] { return open_package(utf8_path); });
}

// Holds the trees of every slide in memory together. A caller that can work slide by slide needs
// only open_presentation, followed by parse_slide for each one.
presentation load_presentation(const std::string& utf8_path)
{
    presentation deck = open_presentation(utf8_path);
    for (const auto& part : deck.slides)
        parse_slide(deck, *part);
    return deck;
}

void parse_slide(const presentation& deck, xml_part& slide_part)
{
    // A slide that has a root is left as it is, so calling this again neither parses twice nor
    // discards changes made to the tree.
    if (slide_part.doc.document_element())
        return;
    if (slide_part.written || !deck.reader)
        // untranslated: a fault of the program, not of the file
        throw std::logic_error("parse_slide: the slide /" + slide_part.name + " was finished or its deck saved");
    within_memory(deck.file_name, [&] {
        deck.reader->parse_into(slide_part);
        if (!is_element(slide_part.doc.document_element(), ns::pml, "sld")) {
            // Empties the document before throwing. Otherwise the foreign root would stay, and the
            // next call would return early and pass the part off as a parsed slide.
            slide_part.doc.reset();
            refuse_not_a_slide(deck.file_name, slide_part.name);
        }
    });
}

size_t count_top_level_shapes(const presentation& deck, xml_part& slide_part)
{
    if (slide_part.doc.document_element())
        return top_level_shapes(slide_of(slide_part)).size();
    // A slide not yet parsed is read into a temporary part that is dropped on return, so counting
    // does not leave its tree in the deck.
    xml_part scratch;
    scratch.name = slide_part.name;
    parse_slide(deck, scratch);
    return top_level_shapes(slide_of(scratch)).size();
}

} // namespace velmora::pptx
