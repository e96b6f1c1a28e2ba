#include "xml_names.hpp"

namespace velmora::pptx {

std::string namespace_uri(pugi::xml_node node, const char* qualified_name)
{
    const char* colon = std::strchr(qualified_name, ':');
    std::string declaration = colon ? "xmlns:" + std::string(qualified_name, colon) : std::string("xmlns");
    if (declaration == "xmlns:xml")
        return "http://www.w3.org/XML/1998/namespace";
    for (pugi::xml_node at = node; at; at = at.parent()) {
        if (at.type() != pugi::node_element)
            continue;
        if (pugi::xml_attribute attribute = at.attribute(declaration.c_str()))
            return attribute.value();
    }
    return {};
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
            std::strncmp(name, "xmlns:", 6) != 0 && namespace_uri(node, name) == uri)
            return attribute.value();
    }
    return "";
}

std::string prefix_for(pugi::xml_node node, const char* uri, bool* found)
{
    for (pugi::xml_node at = node; at; at = at.parent()) {
        if (at.type() != pugi::node_element)
            continue;
        for (pugi::xml_attribute attribute = at.first_attribute(); attribute; attribute = attribute.next_attribute()) {
            if (std::strcmp(attribute.value(), uri) != 0)
                continue;
            const char* name = attribute.name();
            std::string prefix;
            if (std::strncmp(name, "xmlns:", 6) == 0)
                prefix = name + 6;
            else if (std::strcmp(name, "xmlns") != 0)
                continue;
            // The binding counts only if no nearer element rebinds the prefix.
            if (namespace_uri(node, prefix.empty() ? "x" : (prefix + ":x").c_str()) == uri) {
                *found = true;
                return prefix;
            }
        }
    }
    *found = false;
    return {};
}

} // namespace velmora::pptx
