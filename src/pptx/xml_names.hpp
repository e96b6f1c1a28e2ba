#pragma once

#include "ascii.hpp"

#include <pugixml.hpp>

#include <cstring>
#include <string>

namespace velmora::pptx {

namespace ns {
inline constexpr const char* pml = "http://schemas.openxmlformats.org/presentationml/2006/main";
inline constexpr const char* dml = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr const char* rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
inline constexpr const char* package_rels = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char* content_types = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr const char* strict_prefix = "http://purl.oclc.org/ooxml/";
} // namespace ns

// How every part is parsed: whitespace-only text is kept (a run whose text is one blank must not vanish), and
// comments and processing instructions survive a save.
inline constexpr unsigned parse_options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_declaration |
                                          pugi::parse_ws_pcdata | pugi::parse_comments | pugi::parse_pi;

// The folder of a part, with its trailing slash: "ppt/slides/slide1.xml" -> "ppt/slides/".
inline std::string folder_of(const std::string& part)
{
    const auto slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// The relationships part of a part: "ppt/slides/slide1.xml" -> "ppt/slides/_rels/slide1.xml.rels".
inline std::string rels_part_of(const std::string& part)
{
    const std::string folder = folder_of(part);
    return folder + "_rels/" + part.substr(folder.size()) + ".rels";
}

// Resolves a relationship target ("../slides/slide1.xml", "/ppt/slides/slide1.xml") against the folder of the part
// that holds the relationship; gives a part name without a leading slash.
std::string resolve_target(const std::string& source_part, const std::string& target);

// The part of a qualified name after its prefix.
inline const char* local_name(const char* qualified)
{
    const char* colon = std::strchr(qualified, ':');
    return colon ? colon + 1 : qualified;
}

// Drops what the lookups noted about elements with very many attributes; called whenever a part is parsed.
void forget_noted_namespaces();

// The namespace URI bound to the prefix of a qualified name, as declared on node or its ancestors; "" if none.
const char* namespace_uri(pugi::xml_node node, const char* qualified_name);

// Whether node is the element local in namespace uri, whatever prefix the document chose.
inline bool is_element(pugi::xml_node node, const char* uri, const char* local)
{
    return node.type() == pugi::node_element && std::strcmp(local_name(node.name()), local) == 0 &&
           std::strcmp(namespace_uri(node, node.name()), uri) == 0;
}

// The first child element local in namespace uri, or an empty node.
pugi::xml_node child_element(pugi::xml_node parent, const char* uri, const char* local);

// The value of an attribute local in namespace uri (prefixed attributes only), or "".
const char* attribute_in(pugi::xml_node node, const char* uri, const char* local);

// A prefix in scope at node that is bound to uri; empty when none is.
std::string prefix_for(pugi::xml_node node, const char* uri, bool* found);

} // namespace velmora::pptx
