#pragma once

#include <map>
#include <string>
#include <vector>

namespace velmora::testing {

// Writes a zip at path holding the given entries, in the given order.
void write_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries);

// Reads every entry of a zip: name -> uncompressed bytes.
std::map<std::string, std::string> read_zip(const std::string& path);

// What identifies an entry's stored bytes: CRC, compressed size and method.
struct stored_entry
{
    unsigned long crc;
    unsigned long long compressed_size;
    int method;
    bool operator==(const stored_entry& other) const
    {
        return crc == other.crc && compressed_size == other.compressed_size && method == other.method;
    }
};
std::map<std::string, stored_entry> stored_entries(const std::string& path);

// The entry names of a zip in their order.
std::vector<std::string> zip_names(const std::string& path);

// A slide whose shape tree holds shapes_xml; prefixes p, a, r and mc are declared.
std::string slide_xml(const std::string& shapes_xml);

// A text box with the given paragraphs' XML, and optional body properties XML.
std::string text_box(const std::string& paragraphs_xml, const std::string& body_properties = "<a:bodyPr/>");

// A table graphic frame; each row is a list of cell paragraph XML.
std::string table_frame(const std::vector<std::vector<std::string>>& rows);

// A run with plain text (escaped) and optional run properties XML.
std::string run_xml(const std::string& text, const std::string& properties = "");

// The parts of a minimal presentation with these slides (slides[i] becomes ppt/slides/slide{i+1}.xml).
std::vector<std::pair<std::string, std::string>> deck_parts(const std::vector<std::string>& slides,
                                                            const std::string& main_type = "");

// Writes a minimal presentation with these slides to path.
void write_deck(const std::string& path, const std::vector<std::string>& slides);

// A fresh empty folder under the system's temporary folder, removed by the caller's fixture.
std::string make_temp_folder(const std::string& tag);

// The shared corpus folder, or "" when it is absent.
std::string corpus_folder();

std::string read_file(const std::string& path);

} // namespace velmora::testing
