#pragma once

#include "deflate_codec.hpp"
#include "presentation.hpp"

#include <zip.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora::pptx {

// Reads and parses the XML parts of an open archive, within the limits on a part's size and on the memory of all
// parsed XML. Loading and saving both read parts through it.
class part_reader
{
public:
    part_reader(zip_t* archive, std::string file_name) : archive_(archive), file_name_(std::move(file_name)) {}

    bool has(const std::string& part) const;

    // The index of a part; part names compare without case. The exact name is tried first (libzip hashes it),
    // then an index of the names folded to lower case, built at the first miss: a deck of many slides without
    // .rels parts looks each up once, not by a scan of the archive.
    zip_int64_t locate(const std::string& part) const;

    // The part as a document; throws pptx_error naming the file and the part.
    std::shared_ptr<xml_part> parse(const std::string& part);

    // The same into part's own document, the part named by part.name.
    void parse_into(xml_part& part);

private:
    // The part's bytes in a buffer from pugixml's allocator, so the parser can take it over without a copy.
    std::pair<char*, size_t> read(const std::string& part);

    zip_t* archive_;
    std::string file_name_;
    deflate_codec codec_;
    mutable std::unordered_map<std::string, zip_int64_t> folded_names_;
    mutable bool folded_ = false;
};

// One Relationship element of a .rels part.
struct relationship
{
    std::string id;
    std::string type;
    std::string target; // a part name resolved against the source part, or the raw target when external
    bool external = false;
    pugi::xml_node node;
};

// The Relationship elements of a .rels document, in order.
std::vector<relationship> relationships_in(const pugi::xml_document& rels, const std::string& source_part);

} // namespace velmora::pptx
