/*
 * Builds small presentations and other zip archives for tests, and reads archives back for
 * comparison. The XML helpers nest by plain string joining: runs go into paragraphs that the
 * caller writes, those into a text box or table, and these shapes into a slide. deck_parts wraps
 * finished slides in the package parts that link them, and write_zip stores the result through
 * libzip. The reading functions share one walk over the entries and differ in what they keep of
 * each. Failures to open or write an archive are thrown as runtime_error, so a test stops at the
 * cause.
 */
#include "deck_builder.hpp"

#include "random_tag.hpp"

#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace velmora::testing {

namespace fs = std::filesystem;

// The entries are only registered in the loop; libzip reads their buffers when zip_close writes
// the file. That is why each content is copied to memory that lives until then.
void write_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    int error = 0;
    // ZIP_TRUNCATE drops whatever an existing file at path held, so the archive contains just the
    // given entries.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("cannot create test zip " + path);
    for (const auto& [name, content] : entries) {
        // libzip frees only a buffer of some length; an empty entry gets no buffer.
        void* copy = content.empty() ? nullptr : std::malloc(content.size());
        if (copy)
            std::copy(content.begin(), content.end(), static_cast<char*>(copy));
        // The last argument, 1, hands the copy over to libzip, which releases it with free; the
        // copy therefore has to come from malloc and not from new.
        zip_source_t* source = zip_source_buffer(archive, copy, content.size(), copy ? 1 : 0);
        // Without the overwrite flag, libzip refuses a name that is already in the archive, so a
        // duplicate in entries ends in this exception.
        if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("cannot add " + name + " to test zip");
    }
    // The file is written here, so problems such as an unwritable folder may show up only at this
    // call.
    if (zip_close(archive) != 0)
        throw std::runtime_error("cannot write test zip " + path);
}

namespace {

// Calls visit for every entry of the zip at path, in order, with the open archive and the entry's index and stat.
void for_each_entry(const std::string& path, const std::function<void(zip_t*, zip_uint64_t, const zip_stat_t&)>& visit)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive)
        throw std::runtime_error("cannot open zip " + path);
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        visit(archive, static_cast<zip_uint64_t>(i), stat);
    }
    // Nothing was changed, so the archive is discarded rather than closed. Names in a stat belong
    // to the archive and end with it, so visitors have to copy them.
    zip_discard(archive);
}

} // namespace

// The map sorts by name and keeps the last of several entries with the same name; use zip_names
// where order or duplicates matter.
std::map<std::string, std::string> read_zip(const std::string& path)
{
    std::map<std::string, std::string> entries;
    for_each_entry(path, [&entries](zip_t* archive, zip_uint64_t index, const zip_stat_t& stat) {
        // The string gets its full uncompressed size first, because zip_fread fills existing
        // memory and does not grow it.
        std::string content(static_cast<size_t>(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, index, 0);
        if (stat.size > 0)
            zip_fread(file, content.data(), content.size());
        zip_fclose(file);
        entries[stat.name] = content;
    });
    return entries;
}

// Takes the values from each entry's stat without decompressing anything. Equal results for two
// archives suggest that an entry was carried over as it was, while recompressing the same content
// can change the size or method.
std::map<std::string, stored_entry> stored_entries(const std::string& path)
{
    std::map<std::string, stored_entry> entries;
    for_each_entry(path, [&entries](zip_t*, zip_uint64_t, const zip_stat_t& stat) {
        entries[stat.name] = {stat.crc, stat.comp_size, stat.comp_method};
    });
    return entries;
}

std::vector<std::string> zip_names(const std::string& path)
{
    std::vector<std::string> names;
    for_each_entry(path, [&names](zip_t*, zip_uint64_t, const zip_stat_t& stat) { names.emplace_back(stat.name); });
    return names;
}

// shapes_xml goes in unchecked and unescaped, so it has to be well-formed and use only the
// prefixes declared here, or declare its own.
std::string slide_xml(const std::string& shapes_xml)
{
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           "\r\n"
           R"(<p:sld xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
           R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
           R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" )"
           R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006">)"
           R"(<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>)"
           R"(<p:grpSpPr/>)" +
           shapes_xml + R"(</p:spTree></p:cSld></p:sld>)";
}

// body_properties replaces the whole a:bodyPr element, not just its attributes. It stands before
// a:lstStyle because the schema fixes the order: properties, list style, paragraphs.
std::string text_box(const std::string& paragraphs_xml, const std::string& body_properties)
{
    return R"(<p:sp><p:nvSpPr><p:cNvPr id="2" name="TextBox"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>)"
           R"(<p:spPr/><p:txBody>)" +
           body_properties + "<a:lstStyle/>" + paragraphs_xml + "</p:txBody></p:sp>";
}

// Each cell string is placed in its text body as it is, so it must hold complete a:p elements;
// plain text has to go through run_xml first.
std::string table_frame(const std::vector<std::vector<std::string>>& rows)
{
    std::string xml = R"(<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="3" name="Table"/><p:cNvGraphicFramePr/>)"
                      R"(<p:nvPr/></p:nvGraphicFramePr><p:xfrm/><a:graphic>)"
                      R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/table"><a:tbl>)"
                      R"(<a:tblGrid><a:gridCol w="100"/></a:tblGrid>)";
    for (const auto& row : rows) {
        xml += R"(<a:tr h="100">)";
        for (const auto& cell : row)
            xml += "<a:tc><a:txBody><a:bodyPr/><a:lstStyle/>" + cell + "</a:txBody><a:tcPr/></a:tc>";
        xml += "</a:tr>";
    }
    return xml + "</a:tbl></a:graphicData></a:graphic></p:graphicFrame>";
}

// A non-empty properties argument must be a complete a:rPr element, since it takes the place of
// the default one. The text is escaped but properties is not.
std::string run_xml(const std::string& text, const std::string& properties)
{
    std::string escaped;
    // Only "<" and "&" would be read as markup inside the element, so "a<b&c" becomes
    // "a&lt;b&amp;c" while quotes stay as they are.
    for (char c : text) {
        if (c == '<')
            escaped += "&lt;";
        else if (c == '&')
            escaped += "&amp;";
        else
            escaped += c;
    }
    return "<a:r>" + (properties.empty() ? std::string(R"(<a:rPr lang="en-US"/>)") : properties) + "<a:t>" + escaped +
           "</a:t></a:r>";
}

// Content types, presentation and relationships grow side by side in one loop and get their
// closing tags at the end. The slides are collected apart and appended after the four fixed parts.
std::vector<std::pair<std::string, std::string>> deck_parts(const std::vector<std::string>& slides,
                                                            const std::string& main_type)
{
    // Another main_type lets a test declare the main part as a different kind of document while
    // the rest of the package stays the same.
    const std::string type = main_type.empty()
                                 ? "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"
                                 : main_type;
    std::string content_types =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/ppt/presentation.xml" ContentType=")" +
        type + R"("/>)";
    std::string presentation = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                               R"(<p:presentation xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
                               R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
                               R"(xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main">)";
    std::string rels = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                       R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    // Without slides the list element is left out altogether instead of being written empty; the
    // matching end tag below has the same condition.
    if (!slides.empty())
        presentation += "<p:sldIdLst>";
    std::vector<std::pair<std::string, std::string>> parts;
    for (size_t i = 0; i < slides.size(); ++i) {
        // The one number ties the parts together: slides[0] gives slide1.xml, relationship rId1
        // and slide id 256. If the names drifted apart, the presentation would point to a missing
        // part.
        const std::string n = std::to_string(i + 1);
        content_types +=
            R"(<Override PartName="/ppt/slides/slide)" + n +
            R"(.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slide+xml"/>)";
        // Slide ids start at 256 because the format reserves smaller values.
        presentation += R"(<p:sldId id=")" + std::to_string(256 + i) + R"(" r:id="rId)" + n + R"("/>)";
        rels +=
            R"(<Relationship Id="rId)" + n +
            R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide" Target="slides/slide)" +
            n + R"(.xml"/>)";
        parts.emplace_back("ppt/slides/slide" + n + ".xml", slides[i]);
    }
    if (!slides.empty())
        presentation += "</p:sldIdLst>";
    presentation += R"(<p:sldSz cx="9144000" cy="6858000"/></p:presentation>)";
    std::vector<std::pair<std::string, std::string>> all = {
        {"[Content_Types].xml", content_types + "</Types>"},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="ppt/presentation.xml"/>)"
         R"(</Relationships>)"},
        {"ppt/presentation.xml", presentation},
        {"ppt/_rels/presentation.xml.rels", rels + "</Relationships>"},
    };
    all.insert(all.end(), parts.begin(), parts.end());
    return all;
}

void write_deck(const std::string& path, const std::vector<std::string>& slides)
{
    write_zip(path, deck_parts(slides));
}

std::string make_temp_folder(const std::string& tag)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = fs::temp_directory_path() / ("velmora-test-" + tag + "-" + random_tag());
        // create_directory returns false when the folder already exists, so a name in use leads to
        // another random tag and never to a shared folder. Other failures throw at once.
        if (fs::create_directory(candidate))
            return candidate.generic_u8string();
    }
    throw std::runtime_error("cannot create a temporary folder");
}

std::string corpus_folder()
{
    for (const char* candidate : {VELMORA_SOURCE_DIR "/../shared/corpus"}) {
        // The folder counts as present only when it holds this file, so an empty or partial one is
        // treated as absent.
        if (fs::exists(fs::path(candidate) / "corpus-counts.tsv"))
            return fs::canonical(candidate).string();
    }
    return {};
}

// Binary mode keeps line ends as stored. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace velmora::testing
