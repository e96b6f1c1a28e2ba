#include "presentation.hpp"
#include "run_text_codec.hpp"
#include "xml_names.hpp"

namespace velmora::pptx {
namespace {

bool is_shape(pugi::xml_node node)
{
    static const char* const kinds[] = {"sp", "grpSp", "graphicFrame", "cxnSp", "pic", "contentPart"};
    if (node.type() != pugi::node_element)
        return false;
    const char* local = local_name(node.name());
    for (const char* kind : kinds) {
        if (std::strcmp(local, kind) == 0)
            return std::strcmp(namespace_uri(node, node.name()), ns::pml) == 0;
    }
    return false;
}

// The a:tbl of a graphic frame, or an empty node.
pugi::xml_node table_of(const shape& s)
{
    if (!is_element(s.node, ns::pml, "graphicFrame"))
        return {};
    pugi::xml_node data = child_element(child_element(s.node, ns::dml, "graphic"), ns::dml, "graphicData");
    return child_element(data, ns::dml, "tbl");
}

bool is_autofit(pugi::xml_node node)
{
    return is_element(node, ns::dml, "noAutofit") || is_element(node, ns::dml, "normAutofit") ||
           is_element(node, ns::dml, "spAutoFit");
}

// A qualified DrawingML name valid at scope; needs_declaration tells the caller to declare the namespace on the
// element it creates, because no prefix for it is in scope.
std::string drawingml_name(pugi::xml_node scope, const char* local, bool* needs_declaration)
{
    bool found = false;
    std::string prefix = prefix_for(scope, ns::dml, &found);
    *needs_declaration = !found;
    if (!found)
        return std::string("a:") + local;
    return prefix.empty() ? std::string(local) : prefix + ":" + local;
}

} // namespace

slide slide_of(xml_part& slide_part)
{
    pugi::xml_node data = child_element(slide_part.doc.document_element(), ns::pml, "cSld");
    return {&slide_part, child_element(data, ns::pml, "spTree")};
}

std::vector<slide> slides(const presentation& deck)
{
    std::vector<slide> result;
    result.reserve(deck.slides.size());
    for (const auto& part : deck.slides) {
        if (part->doc.document_element())
            result.push_back(slide_of(*part));
    }
    return result;
}

std::vector<shape> top_level_shapes(const slide& s)
{
    std::vector<shape> result;
    for (pugi::xml_node child = s.shape_tree.first_child(); child; child = child.next_sibling()) {
        if (is_shape(child)) {
            result.push_back({s.part, child});
        } else if (is_element(child, ns::mc, "AlternateContent")) {
            // What PowerPoint shows is the first choice; the fallback stays exactly as loaded.
            pugi::xml_node choice = child_element(child, ns::mc, "Choice");
            for (pugi::xml_node inner = choice.first_child(); inner; inner = inner.next_sibling()) {
                if (is_shape(inner))
                    result.push_back({s.part, inner});
            }
        }
    }
    return result;
}

std::optional<text_frame> shape_text_frame(const shape& s)
{
    if (!is_element(s.node, ns::pml, "sp"))
        return std::nullopt;
    pugi::xml_node body = child_element(s.node, ns::pml, "txBody");
    if (!body)
        return std::nullopt;
    return text_frame{s.part, body};
}

bool holds_table(const shape& s)
{
    return static_cast<bool>(table_of(s));
}

std::vector<text_frame> table_cells(const shape& s)
{
    std::vector<text_frame> cells;
    pugi::xml_node table = table_of(s);
    for (pugi::xml_node row = table.first_child(); row; row = row.next_sibling()) {
        if (!is_element(row, ns::dml, "tr"))
            continue;
        for (pugi::xml_node cell = row.first_child(); cell; cell = cell.next_sibling()) {
            if (!is_element(cell, ns::dml, "tc"))
                continue;
            if (pugi::xml_node body = child_element(cell, ns::dml, "txBody"))
                cells.push_back({s.part, body});
        }
    }
    return cells;
}

std::vector<text_frame> frames_of(const shape& s)
{
    std::vector<text_frame> frames;
    if (auto frame = shape_text_frame(s))
        frames.push_back(*frame);
    for (const auto& cell : table_cells(s))
        frames.push_back(cell);
    return frames;
}

std::vector<pugi::xml_node> paragraphs(const text_frame& frame)
{
    std::vector<pugi::xml_node> result;
    for (pugi::xml_node child = frame.body.first_child(); child; child = child.next_sibling()) {
        if (is_element(child, ns::dml, "p"))
            result.push_back(child);
    }
    return result;
}

std::vector<run> runs(const text_frame& frame, pugi::xml_node paragraph)
{
    std::vector<run> result;
    for (pugi::xml_node child = paragraph.first_child(); child; child = child.next_sibling()) {
        if (is_element(child, ns::dml, "r"))
            result.push_back({frame.part, child});
    }
    return result;
}

namespace {

bool is_character_data(pugi::xml_node node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// All character data of an a:t in order: a comment, a processing instruction or a CDATA section may split it.
std::string character_data(pugi::xml_node text)
{
    std::string all;
    for (pugi::xml_node child = text.first_child(); child; child = child.next_sibling()) {
        if (is_character_data(child))
            all += child.value();
    }
    return all;
}

} // namespace

std::string run_text(const run& r)
{
    return decode_run_text(character_data(child_element(r.node, ns::dml, "t")));
}

void set_run_text(const run& r, const std::string& value)
{
    // pugixml reports an edit it could not make (at the memory bound for parsed XML) by a null node or false; the
    // run must then count as not translated, never stay unchanged silently.
    const auto refuse = [] {
        throw pptx_error(sentence(VELMORA_TR("pptx", "cannot change the run's text: the memory for its XML ran out")));
    };
    pugi::xml_node text = child_element(r.node, ns::dml, "t");
    if (!text) {
        bool declare = false;
        pugi::xml_node node = r.node;
        text = node.append_child(drawingml_name(r.node, "t", &declare).c_str());
        if (!text || (declare && !text.append_attribute("xmlns:a").set_value(ns::dml)))
            refuse();
    }
    const std::string encoded = encode_run_text(value);
    if (character_data(text) == encoded)
        return;
    // One plain piece of character data is set in place: a node added and another removed would leave the old
    // one's memory in pugixml's pages, and a deck's worth of runs would reach the memory bound for parsed XML.
    pugi::xml_node only = text.first_child();
    if (only && only.type() == pugi::node_pcdata && !only.next_sibling()) {
        if (!only.set_value(encoded.c_str()))
            refuse();
        r.part->changed = true;
        return;
    }
    // Otherwise the whole text goes into one piece of character data; the old pieces, and the comments and
    // processing instructions between them, go. It is added before the old pieces are removed, so a failure keeps
    // the text.
    pugi::xml_node data = text.append_child(pugi::node_pcdata);
    if (!data || !data.set_value(encoded.c_str())) {
        text.remove_child(data);
        refuse();
    }
    for (pugi::xml_node old = text.first_child(); old != data;) {
        pugi::xml_node next = old.next_sibling();
        if (is_character_data(old) || old.type() == pugi::node_comment || old.type() == pugi::node_pi)
            text.remove_child(old);
        old = next;
    }
    r.part->changed = true;
}

namespace {

// Makes a:normAutofit the frame's only autofit choice, in its schema position, and gives it.
pugi::xml_node only_norm_autofit(const text_frame& frame)
{
    pugi::xml_node body = frame.body;
    pugi::xml_node body_properties = child_element(body, ns::dml, "bodyPr");
    bool declare = false;
    if (!body_properties) {
        body_properties = body.prepend_child(drawingml_name(body, "bodyPr", &declare).c_str());
        if (declare)
            body_properties.append_attribute("xmlns:a") = ns::dml;
        frame.part->changed = true;
    }
    pugi::xml_node kept;
    for (pugi::xml_node child = body_properties.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (is_autofit(child)) {
            if (!kept && is_element(child, ns::dml, "normAutofit")) {
                kept = child;
            } else if (!kept) {
                // Replace in place: the autofit choice has a fixed position among the body properties.
                kept = body_properties.insert_child_before(
                    drawingml_name(body_properties, "normAutofit", &declare).c_str(), child);
                if (declare)
                    kept.append_attribute("xmlns:a") = ns::dml;
                body_properties.remove_child(child);
                frame.part->changed = true;
            } else {
                body_properties.remove_child(child);
                frame.part->changed = true;
            }
        }
        child = next;
    }
    if (kept)
        return kept;
    const std::string name = drawingml_name(body_properties, "normAutofit", &declare);
    pugi::xml_node warp = child_element(body_properties, ns::dml, "prstTxWarp");
    kept = warp ? body_properties.insert_child_after(name.c_str(), warp) : body_properties.prepend_child(name.c_str());
    if (declare)
        kept.append_attribute("xmlns:a") = ns::dml;
    frame.part->changed = true;
    return kept;
}

// Sets the attribute to value, or removes it when value is what its absence means.
void set_or_remove(const text_frame& frame, pugi::xml_node node, const char* name, int value, int absent)
{
    pugi::xml_attribute attribute = node.attribute(name);
    const std::string text = std::to_string(value);
    if (value == absent) {
        if (attribute) {
            node.remove_attribute(attribute);
            frame.part->changed = true;
        }
        return;
    }
    if (attribute && text == attribute.value())
        return;
    if (!attribute)
        attribute = node.append_attribute(name);
    if (!attribute || !attribute.set_value(text.c_str()))
        throw pptx_error(
            sentence(VELMORA_TR("pptx", "cannot set the frame's autofit: the memory for its XML ran out")));
    frame.part->changed = true;
}

} // namespace

void set_shrink_on_overflow(const text_frame& frame, const std::optional<autofit_scale>& scale)
{
    pugi::xml_node autofit = only_norm_autofit(frame);
    if (!scale)
        return;
    set_or_remove(frame, autofit, "fontScale", scale->font_scale, 100000);
    set_or_remove(frame, autofit, "lnSpcReduction", scale->line_reduction, 0);
}

} // namespace velmora::pptx
