#include "xml_names.hpp"

#include <unordered_map>
#include <vector>

namespace velmora::pptx {
namespace {

// Elements with more attributes than this have their namespace declarations noted on the first scan, so that
// lookups below a hostile element with 200,000 attributes do not rescan them every time: the walk stays linear.
constexpr size_t crowded = 64;

struct noted_declarations
{
    // An element whose attributes are these is the one noted: a node freed and reallocated at the same address
    // never matches, since the elements the program creates carry at most one attribute.
    pugi::xml_attribute first, last;
    std::vector<pugi::xml_attribute> declarations;
};

// A cache, emptied whenever a part is parsed, so no entry outlives its document.
thread_local std::unordered_map<const void*, noted_declarations> crowded_elements;

bool is_declaration(const char* name)
{
    return std::strncmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':');
}

// The namespace declarations of a crowded element, or nullptr when the element has few attributes and is
// scanned directly.
const std::vector<pugi::xml_attribute>* crowded_declarations(pugi::xml_node element)
{
    if (!crowded_elements.empty()) {
        auto noted = crowded_elements.find(element.internal_object());
        if (noted != crowded_elements.end() && noted->second.first == element.first_attribute() &&
            noted->second.last == element.last_attribute())
            return &noted->second.declarations;
    }
    size_t count = 0;
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute && count <= crowded;
         attribute = attribute.next_attribute())
        ++count;
    if (count <= crowded)
        return nullptr;
    noted_declarations noted{element.first_attribute(), element.last_attribute(), {}};
    for (pugi::xml_attribute attribute : element.attributes()) {
        if (is_declaration(attribute.name()))
            noted.declarations.push_back(attribute);
    }
    return &(crowded_elements[element.internal_object()] = std::move(noted)).declarations;
}

// The first attribute of element that match accepts; of a crowded element only its declarations are looked at.
template <typename Match> pugi::xml_attribute first_declaration(pugi::xml_node element, Match match)
{
    if (const auto* declarations = crowded_declarations(element)) {
        for (pugi::xml_attribute attribute : *declarations) {
            if (match(attribute))
                return attribute;
        }
        return {};
    }
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        if (match(attribute))
            return attribute;
    }
    return {};
}

// The prefix a declaration binds: "a" for xmlns:a, "" for xmlns.
const char* declared_prefix(pugi::xml_attribute declaration)
{
    const char* name = declaration.name();
    return name[5] == ':' ? name + 6 : name + 5;
}

} // namespace

void forget_noted_namespaces()
{
    crowded_elements.clear();
}

const char* namespace_uri(pugi::xml_node node, const char* qualified_name)
{
    // Built on the stack: this runs for nearly every element the walk meets.
    char declaration[128] = "xmlns";
    if (const char* colon = std::strchr(qualified_name, ':')) {
        const size_t prefix_length = static_cast<size_t>(colon - qualified_name);
        if (prefix_length + 7 > sizeof declaration)
            return "";
        declaration[5] = ':';
        std::memcpy(declaration + 6, qualified_name, prefix_length);
        declaration[6 + prefix_length] = '\0';
        if (std::strcmp(declaration, "xmlns:xml") == 0)
            return "http://www.w3.org/XML/1998/namespace";
    }
    auto declares = [&declaration](pugi::xml_attribute attribute) {
        return std::strcmp(attribute.name(), declaration) == 0;
    };
    for (pugi::xml_node at = node; at; at = at.parent()) {
        if (pugi::xml_attribute found = first_declaration(at, declares))
            return found.value();
    }
    return "";
}

pugi::xml_node child_element(pugi::xml_node parent, const char* uri, const char* local)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (is_element(child, uri, local))
            return child;
    }
    return {};
}

const char* attribute_in(pugi::xml_node node, const char* uri, const char* local)
{
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        const char* name = attribute.name();
        if (std::strchr(name, ':') && std::strcmp(local_name(name), local) == 0 &&
            std::strncmp(name, "xmlns:", 6) != 0 && std::strcmp(namespace_uri(node, name), uri) == 0)
            return attribute.value();
    }
    return "";
}

std::string prefix_for(pugi::xml_node node, const char* uri, bool* found)
{
    // A declaration of uri counts only if no nearer element rebinds its prefix.
    auto binds_uri_here = [node, uri](pugi::xml_attribute attribute) {
        if (!is_declaration(attribute.name()) || std::strcmp(attribute.value(), uri) != 0)
            return false;
        const std::string prefix = declared_prefix(attribute);
        return std::strcmp(namespace_uri(node, prefix.empty() ? "x" : (prefix + ":x").c_str()), uri) == 0;
    };
    for (pugi::xml_node at = node; at; at = at.parent()) {
        if (at.type() != pugi::node_element)
            continue;
        if (pugi::xml_attribute declaration = first_declaration(at, binds_uri_here)) {
            *found = true;
            return declared_prefix(declaration);
        }
    }
    *found = false;
    return {};
}

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A target is a URI: "slide%201.xml" names the entry "slide 1.xml". A "%" that starts no escape stays as it is.
std::string percent_decoded(const std::string& segment)
{
    std::string decoded;
    decoded.reserve(segment.size());
    for (size_t i = 0; i < segment.size(); ++i) {
        const int high = segment[i] == '%' && i + 2 < segment.size() ? hex_digit(segment[i + 1]) : -1;
        const int low = high >= 0 ? hex_digit(segment[i + 2]) : -1;
        if (low < 0) {
            decoded += segment[i];
            continue;
        }
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

} // namespace

std::string resolve_target(const std::string& source_part, const std::string& target)
{
    const std::string joined = !target.empty() && target[0] == '/' ? target.substr(1) : folder_of(source_part) + target;
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        // Decoded one segment at a time: an escaped "/" (%2F) stays within its segment's name.
        std::string segment = percent_decoded(joined.substr(start, end - start));
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string resolved;
    for (const auto& segment : segments)
        resolved += (resolved.empty() ? "" : "/") + segment;
    return resolved;
}

} // namespace velmora::pptx
