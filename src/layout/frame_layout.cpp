#include "frame_layout.hpp"
#include "xml_names.hpp"

#include <cstdlib>
#include <cstring>

namespace velmora::layout {

using namespace pptx;
namespace {

constexpr double emu_per_point = 12700;

double number_of(pugi::xml_attribute attribute, double fallback)
{
    if (!attribute)
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(attribute.value(), &end);
    return end == attribute.value() ? fallback : value;
}

double attribute_number(pugi::xml_node node, const char* name, double fallback)
{
    return number_of(node.attribute(name), fallback);
}

bool is_true(pugi::xml_attribute attribute)
{
    return std::strcmp(attribute.value(), "1") == 0 || std::strcmp(attribute.value(), "true") == 0;
}

struct placeholder
{
    bool present = false;
    std::string type; // "" when not given
    std::string idx;
};

placeholder placeholder_of(pugi::xml_node shape)
{
    pugi::xml_node properties = child_element(child_element(shape, ns::pml, "nvSpPr"), ns::pml, "nvPr");
    pugi::xml_node ph = child_element(properties, ns::pml, "ph");
    if (!ph)
        return {};
    return {true, ph.attribute("type").value(), ph.attribute("idx").value()};
}

// Placeholders inherit by kind: a title from a title, the body and every content kind from the body.
std::string kind_of(const std::string& type)
{
    if (type == "title" || type == "ctrTitle")
        return "title";
    if (type == "dt" || type == "ftr" || type == "sldNum" || type == "hdr")
        return type;
    return "body";
}

// The placeholder shape on a layout or master that a slide's placeholder inherits from: by idx, then by kind.
pugi::xml_node matching_placeholder(const xml_part* part, const placeholder& wanted, bool by_idx)
{
    if (!part || !wanted.present)
        return {};
    pugi::xml_node tree =
        child_element(child_element(part->doc.document_element(), ns::pml, "cSld"), ns::pml, "spTree");
    pugi::xml_node by_kind;
    for (pugi::xml_node shape = tree.first_child(); shape; shape = shape.next_sibling()) {
        if (!is_element(shape, ns::pml, "sp"))
            continue;
        const placeholder found = placeholder_of(shape);
        if (!found.present)
            continue;
        if (by_idx && !wanted.idx.empty() && found.idx == wanted.idx)
            return shape;
        if (!by_kind && kind_of(found.type) == kind_of(wanted.type))
            by_kind = shape;
    }
    return by_kind;
}

pugi::xml_node body_properties_of(pugi::xml_node shape)
{
    return child_element(child_element(shape, ns::pml, "txBody"), ns::dml, "bodyPr");
}

pugi::xml_node list_style_of(pugi::xml_node shape)
{
    return child_element(child_element(shape, ns::pml, "txBody"), ns::dml, "lstStyle");
}

// "lvl1pPr" .. "lvl9pPr" of a list style or text style.
pugi::xml_node level_of(pugi::xml_node style, int level)
{
    const std::string name = "lvl" + std::to_string(level + 1) + "pPr";
    return child_element(style, ns::dml, name.c_str());
}

struct theme_fonts
{
    std::string major_latin, minor_latin, major_east_asian, minor_east_asian;
};

theme_fonts fonts_of(const xml_part* theme)
{
    theme_fonts fonts;
    if (!theme)
        return fonts;
    pugi::xml_node elements = child_element(theme->doc.document_element(), ns::dml, "themeElements");
    pugi::xml_node scheme = child_element(elements, ns::dml, "fontScheme");
    const auto typeface = [&](const char* which, const char* script) {
        return std::string(
            child_element(child_element(scheme, ns::dml, which), ns::dml, script).attribute("typeface").value());
    };
    fonts.major_latin = typeface("majorFont", "latin");
    fonts.minor_latin = typeface("minorFont", "latin");
    fonts.major_east_asian = typeface("majorFont", "ea");
    fonts.minor_east_asian = typeface("minorFont", "ea");
    return fonts;
}

// Everything a frame inherits from, most specific first.
struct style_chain
{
    pugi::xml_node shape_list_style;
    pugi::xml_node layout_list_style;
    pugi::xml_node master_list_style;
    pugi::xml_node master_text_style; // the master's titleStyle or bodyStyle, for placeholders
    pugi::xml_node default_text_style;
    theme_fonts fonts;
    std::string fallback_typeface; // the shape's p:style font reference

    // The level's paragraph properties along the chain, the paragraph's own first.
    std::vector<pugi::xml_node> levels(pugi::xml_node paragraph_properties, int level) const
    {
        std::vector<pugi::xml_node> nodes;
        for (pugi::xml_node node : {paragraph_properties, level_of(shape_list_style, level),
                                    level_of(layout_list_style, level), level_of(master_list_style, level),
                                    level_of(master_text_style, level), level_of(default_text_style, level)}) {
            if (node)
                nodes.push_back(node);
        }
        return nodes;
    }

    std::string typeface(const std::string& name) const
    {
        if (name == "+mj-lt")
            return fonts.major_latin;
        if (name == "+mn-lt")
            return fonts.minor_latin;
        if (name == "+mj-ea")
            return fonts.major_east_asian.empty() ? fonts.major_latin : fonts.major_east_asian;
        if (name == "+mn-ea")
            return fonts.minor_east_asian.empty() ? fonts.minor_latin : fonts.minor_east_asian;
        return name;
    }
};

// A run's font: its own properties, then the level's defRPr along the chain, then 18 pt in the theme's body font.
font_face font_of(pugi::xml_node run_properties, const std::vector<pugi::xml_node>& levels, const style_chain& chain)
{
    std::vector<pugi::xml_node> sources;
    if (run_properties)
        sources.push_back(run_properties);
    for (pugi::xml_node level : levels) {
        if (pugi::xml_node defaults = child_element(level, ns::dml, "defRPr"))
            sources.push_back(defaults);
    }
    font_face font;
    bool sized = false, bold = false, italic = false, named = false, capitals = false;
    for (pugi::xml_node source : sources) {
        if (!sized && source.attribute("sz")) {
            font.size = attribute_number(source, "sz", 1800) / 100;
            sized = true;
        }
        if (!bold && source.attribute("b")) {
            font.bold = is_true(source.attribute("b"));
            bold = true;
        }
        if (!italic && source.attribute("i")) {
            font.italic = is_true(source.attribute("i"));
            italic = true;
        }
        if (!capitals && source.attribute("cap")) {
            const std::string cap = source.attribute("cap").value();
            font.caps = cap == "none" ? "" : cap;
            capitals = true;
        }
        if (!named) {
            const std::string typeface = child_element(source, ns::dml, "latin").attribute("typeface").value();
            if (!typeface.empty()) {
                font.family = chain.typeface(typeface);
                named = true;
            }
        }
    }
    if (font.family.empty())
        font.family = chain.typeface(chain.fallback_typeface.empty() ? "+mn-lt" : chain.fallback_typeface);
    return font;
}

// The first of the level's properties along the chain that sets child local.
pugi::xml_node first_child_along(const std::vector<pugi::xml_node>& levels, const char* local)
{
    for (pugi::xml_node level : levels) {
        if (pugi::xml_node found = child_element(level, ns::dml, local))
            return found;
    }
    return {};
}

double first_attribute_along(const std::vector<pugi::xml_node>& levels, const char* name, double fallback)
{
    for (pugi::xml_node level : levels) {
        if (level.attribute(name))
            return attribute_number(level, name, fallback);
    }
    return fallback;
}

spacing spacing_of(pugi::xml_node node, spacing fallback)
{
    if (pugi::xml_node percent = child_element(node, ns::dml, "spcPct"))
        return {false, attribute_number(percent, "val", 100000) / 100000};
    if (pugi::xml_node points = child_element(node, ns::dml, "spcPts"))
        return {true, attribute_number(points, "val", 0) / 100};
    return fallback;
}

paragraph_layout describe_paragraph(const text_frame& frame, pugi::xml_node paragraph, const style_chain& chain)
{
    pugi::xml_node properties = child_element(paragraph, ns::dml, "pPr");
    const int level = static_cast<int>(std::min(8.0, std::max(0.0, attribute_number(properties, "lvl", 0))));
    const std::vector<pugi::xml_node> levels = chain.levels(properties, level);
    paragraph_layout layout;
    for (pugi::xml_node child = paragraph.first_child(); child; child = child.next_sibling()) {
        const bool is_run = is_element(child, ns::dml, "r");
        if (is_run || is_element(child, ns::dml, "fld")) {
            layout.spans.push_back(
                {run_text(run{frame.part, child}), font_of(child_element(child, ns::dml, "rPr"), levels, chain)});
        } else if (is_element(child, ns::dml, "br")) {
            layout.spans.push_back({"\n", font_of(child_element(child, ns::dml, "rPr"), levels, chain)});
        }
    }
    layout.end_font = font_of(child_element(paragraph, ns::dml, "endParaRPr"), levels, chain);
    layout.margin = first_attribute_along(levels, "marL", 0) / emu_per_point;
    layout.indent = first_attribute_along(levels, "indent", 0) / emu_per_point;
    layout.line_spacing = spacing_of(first_child_along(levels, "lnSpc"), {false, 1.0});
    layout.before = spacing_of(first_child_along(levels, "spcBef"), {});
    layout.after = spacing_of(first_child_along(levels, "spcAft"), {});

    // The bullet: whichever kind the most specific level names.
    for (pugi::xml_node level_node : levels) {
        if (child_element(level_node, ns::dml, "buNone"))
            break;
        pugi::xml_node character = child_element(level_node, ns::dml, "buChar");
        const bool numbered = static_cast<bool>(child_element(level_node, ns::dml, "buAutoNum"));
        const bool picture = static_cast<bool>(child_element(level_node, ns::dml, "buBlip"));
        if (!character && !numbered && !picture)
            continue;
        layout.bullet = character ? character.attribute("char").value() : numbered ? "9." : "\u25A0";
        if (layout.bullet.empty())
            layout.bullet = "\u2022";
        layout.bullet_font = layout.spans.empty() ? layout.end_font : layout.spans.front().font;
        if (pugi::xml_node size = first_child_along(levels, "buSzPct"))
            layout.bullet_font.size *= attribute_number(size, "val", 100000) / 100000;
        const std::string typeface = first_child_along(levels, "buFont").attribute("typeface").value();
        if (!typeface.empty() && typeface.rfind('+', 0) != 0)
            layout.bullet_font.family = typeface;
        break;
    }
    return layout;
}

} // namespace

std::optional<frame_layout> describe_frame(const text_frame& frame)
{
    pugi::xml_node shape = frame.body.parent();
    if (!is_element(shape, ns::pml, "sp") || !frame.part)
        return std::nullopt;
    const slide_styles& styles = frame.part->styles;
    const placeholder ph = placeholder_of(shape);
    const pugi::xml_node layout_shape = matching_placeholder(styles.layout, ph, true);
    const pugi::xml_node master_shape = matching_placeholder(styles.master, ph, false);

    // The box: the shape's own, else its placeholder's on the layout, else on the master.
    pugi::xml_node extent;
    for (pugi::xml_node source : {shape, layout_shape, master_shape}) {
        pugi::xml_node transform = child_element(child_element(source, ns::pml, "spPr"), ns::dml, "xfrm");
        if ((extent = child_element(transform, ns::dml, "ext")))
            break;
    }
    if (!extent)
        return std::nullopt;

    const pugi::xml_node bodies[] = {body_properties_of(shape), body_properties_of(layout_shape),
                                     body_properties_of(master_shape)};
    const auto body_attribute = [&bodies](const char* name) {
        for (pugi::xml_node body : bodies) {
            if (body.attribute(name))
                return body.attribute(name);
        }
        return pugi::xml_attribute();
    };
    const std::string vertical = body_attribute("vert").value();
    if ((!vertical.empty() && vertical != "horz") || number_of(body_attribute("numCol"), 1) > 1)
        return std::nullopt;
    const auto inset = [&](const char* name, double fallback) {
        return number_of(body_attribute(name), fallback) / emu_per_point;
    };
    frame_layout layout;
    layout.width = attribute_number(extent, "cx", 0) / emu_per_point - inset("lIns", 91440) - inset("rIns", 91440);
    layout.height = attribute_number(extent, "cy", 0) / emu_per_point - inset("tIns", 45720) - inset("bIns", 45720);
    layout.wrap = std::strcmp(body_attribute("wrap").value(), "none") != 0;
    if (layout.width <= 0)
        return std::nullopt;

    style_chain chain;
    chain.shape_list_style = child_element(frame.body, ns::dml, "lstStyle");
    chain.default_text_style = styles.default_text_style;
    chain.fonts = fonts_of(styles.theme);
    if (ph.present) {
        chain.layout_list_style = list_style_of(layout_shape);
        chain.master_list_style = list_style_of(master_shape);
        pugi::xml_node text_styles = styles.master
                                         ? child_element(styles.master->doc.document_element(), ns::pml, "txStyles")
                                         : pugi::xml_node();
        chain.master_text_style =
            child_element(text_styles, ns::pml, kind_of(ph.type) == "title" ? "titleStyle" : "bodyStyle");
        chain.fallback_typeface = kind_of(ph.type) == "title" ? "+mj-lt" : "+mn-lt";
    } else {
        pugi::xml_node font_reference = child_element(child_element(shape, ns::pml, "style"), ns::dml, "fontRef");
        chain.fallback_typeface =
            std::strcmp(font_reference.attribute("idx").value(), "major") == 0 ? "+mj-lt" : "+mn-lt";
    }
    for (pugi::xml_node paragraph : paragraphs(frame))
        layout.paragraphs.push_back(describe_paragraph(frame, paragraph, chain));
    return layout;
}

} // namespace velmora::layout
