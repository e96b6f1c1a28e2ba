#include "frame_layout.hpp"
#include "shape_geometry.hpp"
#include "xml_names.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace velmora::layout {

using namespace pptx;

namespace {

constexpr double emu_per_point = 12700;
// The format's own bounds, so that no value from a file can overflow what is computed from it: a coordinate
// (ST_Coordinate32, about 2.1e9 EMU), a font size (1 to 4,000 pt), spacing in points (0 to 1,584 pt) and as a
// share (0 to 13,200 %).
constexpr double largest_coordinate = 2147483647;
constexpr double smallest_size = 1;
constexpr double largest_size = 4000;

// A number of the file's, or fallback when there is none or it is not a finite number.
double number_of(pugi::xml_attribute attribute, double fallback)
{
    if (!attribute)
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(attribute.value(), &end);
    return end == attribute.value() || !std::isfinite(value) ? fallback : value;
}

double attribute_number(pugi::xml_node node, const char* name, double fallback)
{
    return number_of(node.attribute(name), fallback);
}

// A length in EMU given as points, held within the format's coordinates.
double points_of(double emu)
{
    return std::clamp(emu, -largest_coordinate, largest_coordinate) / emu_per_point;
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
    static const char* const names[] = {"lvl1pPr", "lvl2pPr", "lvl3pPr", "lvl4pPr", "lvl5pPr",
                                        "lvl6pPr", "lvl7pPr", "lvl8pPr", "lvl9pPr"};
    return child_element(style, ns::dml, names[level]);
}

// One of the theme's two font collections: the headings' (major) or the body's (minor).
struct theme_font_collection
{
    shared_text latin, east_asian, complex;
    std::shared_ptr<const std::map<std::string, std::string>> scripts; // "Hans" -> "宋体", ...
};

struct theme_fonts
{
    theme_font_collection major, minor;
};

theme_font_collection collection_of(pugi::xml_node fonts)
{
    theme_font_collection collection;
    collection.latin = child_element(fonts, ns::dml, "latin").attribute("typeface").value();
    collection.east_asian = child_element(fonts, ns::dml, "ea").attribute("typeface").value();
    collection.complex = child_element(fonts, ns::dml, "cs").attribute("typeface").value();
    auto scripts = std::make_shared<std::map<std::string, std::string>>();
    for (pugi::xml_node font : fonts.children()) {
        if (is_element(font, ns::dml, "font") && *font.attribute("typeface").value())
            scripts->emplace(font.attribute("script").value(), font.attribute("typeface").value());
    }
    collection.scripts = std::move(scripts);
    return collection;
}

theme_fonts fonts_of(const xml_part* theme)
{
    theme_fonts fonts;
    if (!theme)
        return fonts;
    pugi::xml_node elements = child_element(theme->doc.document_element(), ns::dml, "themeElements");
    pugi::xml_node scheme = child_element(elements, ns::dml, "fontScheme");
    fonts.major = collection_of(child_element(scheme, ns::dml, "majorFont"));
    fonts.minor = collection_of(child_element(scheme, ns::dml, "minorFont"));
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
    bool headings = false; // a title: the theme's major fonts stand in where nothing names one

    // The level's paragraph properties along the chain below the paragraph's own, found once per level: every
    // paragraph of the frame at that level shares them.
    const std::vector<pugi::xml_node>& inherited_levels(int level) const
    {
        auto& found = levels_[static_cast<size_t>(level)];
        if (!found) {
            found.emplace();
            for (pugi::xml_node node : {level_of(shape_list_style, level), level_of(layout_list_style, level),
                                        level_of(master_list_style, level), level_of(master_text_style, level),
                                        level_of(default_text_style, level)}) {
                if (node)
                    found->push_back(node);
            }
        }
        return *found;
    }

    // The font the level's defaults give a run that says nothing itself, found once per level.
    const font_face& level_font(int level) const
    {
        auto& found = level_fonts_[static_cast<size_t>(level)];
        if (!found) {
            // 18 pt in the theme's fonts, then each level's defaults from the most general to the nearest.
            const theme_font_collection& theme = headings ? fonts.major : fonts.minor;
            found.emplace();
            found->family = theme.latin;
            found->east_asian = theme.east_asian;
            found->complex = theme.complex;
            found->script_fonts = theme.scripts;
            const auto& levels = inherited_levels(level);
            for (auto node = levels.rbegin(); node != levels.rend(); ++node)
                apply(*found, child_element(*node, ns::dml, "defRPr"));
        }
        return *found;
    }

    // A typeface as a run names it, with the theme's names ("+mj-lt", "+mn-ea", ...) resolved.
    shared_text typeface(const char* name) const
    {
        const std::string_view given(name);
        if (given.size() == 6 && given[0] == '+' && given[3] == '-') {
            const theme_font_collection& collection = given.substr(1, 2) == "mj" ? fonts.major : fonts.minor;
            const std::string_view script = given.substr(4);
            return script == "lt" ? collection.latin : script == "ea" ? collection.east_asian : collection.complex;
        }
        return shared_text(name);
    }

    // Sets on face what source (a run's or paragraph's character properties) says itself.
    void apply(font_face& face, pugi::xml_node source) const
    {
        if (!source)
            return;
        for (pugi::xml_attribute attribute = source.first_attribute(); attribute;
             attribute = attribute.next_attribute()) {
            const char* name = attribute.name();
            if (std::strcmp(name, "sz") == 0)
                face.size = std::clamp(number_of(attribute, 1800) / 100, smallest_size, largest_size);
            else if (std::strcmp(name, "b") == 0)
                face.bold = is_true(attribute);
            else if (std::strcmp(name, "i") == 0)
                face.italic = is_true(attribute);
            else if (std::strcmp(name, "cap") == 0)
                face.caps = std::strcmp(attribute.value(), "all") == 0     ? "all"
                            : std::strcmp(attribute.value(), "small") == 0 ? "small"
                                                                           : "";
            else if (std::strcmp(name, "lang") == 0 && *attribute.value())
                face.language = attribute.value();
            else if (std::strcmp(name, "altLang") == 0 && *attribute.value() && !source.attribute("lang"))
                face.language = attribute.value();
        }
        for (pugi::xml_node child = source.first_child(); child; child = child.next_sibling()) {
            const char* local = local_name(child.name());
            shared_text* into = std::strcmp(local, "latin") == 0 ? &face.family
                                : std::strcmp(local, "ea") == 0  ? &face.east_asian
                                : std::strcmp(local, "cs") == 0  ? &face.complex
                                : std::strcmp(local, "sym") == 0 ? &face.symbol
                                                                 : nullptr;
            const char* name = child.attribute("typeface").value();
            if (into && *name && is_element(child, ns::dml, local))
                *into = typeface(name);
        }
    }

    // Forgets what was found per level, for a chain whose list style changed.
    void reset_levels() const
    {
        levels_ = {};
        level_fonts_ = {};
    }

private:
    mutable std::array<std::optional<std::vector<pugi::xml_node>>, 9> levels_;
    mutable std::array<std::optional<font_face>, 9> level_fonts_;
};

// A run's font: its own properties over its paragraph's font (the paragraph's defaults, then the level's along the
// chain, resolved once for all the level's paragraphs, then 18 pt in the theme's fonts).
font_face font_of(pugi::xml_node run_properties, const font_face& paragraph_font, const style_chain& chain)
{
    font_face face = paragraph_font;
    chain.apply(face, run_properties);
    return face;
}

// The first of the properties along levels that sets child local.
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
        return {false, std::clamp(attribute_number(percent, "val", 100000), 0.0, 13200000.0) / 100000};
    if (pugi::xml_node points = child_element(node, ns::dml, "spcPts"))
        return {true, std::clamp(attribute_number(points, "val", 0), 0.0, 158400.0) / 100};
    return fallback;
}

std::vector<tab_stop> tabs_of(pugi::xml_node list)
{
    std::vector<tab_stop> tabs;
    for (pugi::xml_node tab : list.children()) {
        if (!is_element(tab, ns::dml, "tab"))
            continue;
        const char* alignment = tab.attribute("algn").value();
        tabs.push_back({points_of(attribute_number(tab, "pos", 0)), std::strcmp(alignment, "r") == 0     ? 'r'
                                                                    : std::strcmp(alignment, "ctr") == 0 ? 'c'
                                                                    : std::strcmp(alignment, "dec") == 0 ? 'd'
                                                                                                         : 'l'});
    }
    std::sort(tabs.begin(), tabs.end(), [](const tab_stop& a, const tab_stop& b) { return a.position < b.position; });
    return tabs;
}

// A paragraph's format along its properties: margins, spacing, tabs and the bullet (its font still to be set from
// the paragraph's first run).
struct paragraph_format
{
    paragraph_layout layout;  // without spans and fonts
    double bullet_scale = 1;  // buSzPct
    double bullet_points = 0; // buSzPts, 0 when not given
    std::string bullet_typeface;
};

paragraph_format format_of(const std::vector<pugi::xml_node>& levels)
{
    paragraph_format format;
    paragraph_layout& layout = format.layout;
    layout.margin = points_of(first_attribute_along(levels, "marL", 0));
    layout.right_margin = points_of(first_attribute_along(levels, "marR", 0));
    layout.indent = points_of(first_attribute_along(levels, "indent", 0));
    layout.line_spacing = spacing_of(first_child_along(levels, "lnSpc"), {false, 1.0});
    layout.before = spacing_of(first_child_along(levels, "spcBef"), {});
    layout.after = spacing_of(first_child_along(levels, "spcAft"), {});
    layout.tabs = std::make_shared<const std::vector<tab_stop>>(tabs_of(first_child_along(levels, "tabLst")));
    layout.default_tab = points_of(first_attribute_along(levels, "defTabSz", 914400));
    if (layout.default_tab <= 0)
        layout.default_tab = 72;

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
        if (pugi::xml_node size = first_child_along(levels, "buSzPct"))
            format.bullet_scale = std::clamp(attribute_number(size, "val", 100000) / 100000, 0.25, 4.0);
        if (pugi::xml_node points = first_child_along(levels, "buSzPts"))
            format.bullet_points = std::clamp(attribute_number(points, "val", 1800) / 100, smallest_size, largest_size);
        format.bullet_typeface = first_child_along(levels, "buFont").attribute("typeface").value();
        break;
    }
    return format;
}

// Whether a paragraph's own properties change its format, beyond choosing its level and alignment.
bool changes_format(pugi::xml_node properties)
{
    if (!properties)
        return false;
    if (properties.first_child())
        return true;
    for (const char* name : {"marL", "marR", "indent", "defTabSz"})
        if (properties.attribute(name))
            return true;
    return false;
}

paragraph_layout describe_paragraph(const text_frame& frame, pugi::xml_node paragraph, const style_chain& chain,
                                    std::array<std::optional<paragraph_format>, 9>& level_formats)
{
    pugi::xml_node properties = child_element(paragraph, ns::dml, "pPr");
    const int level = static_cast<int>(std::clamp(attribute_number(properties, "lvl", 0), 0.0, 8.0));
    const auto& inherited = chain.inherited_levels(level);
    // Most paragraphs take their format from their level alone: it is found once per level.
    paragraph_format own;
    const paragraph_format* format = &own;
    if (changes_format(properties)) {
        std::vector<pugi::xml_node> levels{properties};
        levels.insert(levels.end(), inherited.begin(), inherited.end());
        own = format_of(levels);
    } else {
        auto& cached = level_formats[static_cast<size_t>(level)];
        if (!cached)
            cached = format_of(inherited);
        format = &*cached;
    }
    font_face paragraph_font = chain.level_font(level);
    chain.apply(paragraph_font, child_element(properties, ns::dml, "defRPr"));

    paragraph_layout layout = format->layout;
    for (pugi::xml_node child = paragraph.first_child(); child; child = child.next_sibling()) {
        const bool is_run = is_element(child, ns::dml, "r");
        if (is_run || is_element(child, ns::dml, "fld")) {
            layout.spans.push_back({run_text(run{frame.part, child}),
                                    font_of(child_element(child, ns::dml, "rPr"), paragraph_font, chain)});
        } else if (is_element(child, ns::dml, "br")) {
            layout.spans.push_back({"\n", font_of(child_element(child, ns::dml, "rPr"), paragraph_font, chain)});
        }
    }
    layout.end_font = font_of(child_element(paragraph, ns::dml, "endParaRPr"), paragraph_font, chain);
    if (!layout.bullet.empty()) {
        layout.bullet_font = layout.spans.empty() ? layout.end_font : layout.spans.front().font;
        layout.bullet_font.size *= format->bullet_scale;
        if (format->bullet_points > 0)
            layout.bullet_font.size = format->bullet_points;
        // A bullet's own typeface (Wingdings, Symbol) draws every character of it, whatever its script.
        const std::string& typeface = format->bullet_typeface;
        if (!typeface.empty() && typeface.rfind('+', 0) != 0)
            layout.bullet_font.family = layout.bullet_font.east_asian = layout.bullet_font.complex =
                layout.bullet_font.symbol = typeface;
    }
    return layout;
}

// The shape's geometry: its own, else its placeholder's on the layout, else on the master.
text_rectangle text_rectangle_of(const std::vector<pugi::xml_node>& shapes, double width, double height)
{
    for (pugi::xml_node shape : shapes) {
        pugi::xml_node properties = child_element(shape, ns::pml, "spPr");
        if (pugi::xml_node custom = child_element(properties, ns::dml, "custGeom"))
            return custom_text_rectangle(custom, width, height);
        pugi::xml_node preset = child_element(properties, ns::dml, "prstGeom");
        if (!preset)
            continue;
        // Adjustments: the shape's own, else those of the shapes it inherits from with the same preset.
        std::map<std::string, std::string> adjustments;
        const char* name = preset.attribute("prst").value();
        for (pugi::xml_node source : shapes) {
            pugi::xml_node other = child_element(child_element(source, ns::pml, "spPr"), ns::dml, "prstGeom");
            if (!other || std::strcmp(other.attribute("prst").value(), name) != 0)
                continue;
            for (pugi::xml_node guide : child_element(other, ns::dml, "avLst").children())
                adjustments.emplace(guide.attribute("name").value(), guide.attribute("fmla").value());
        }
        return preset_text_rectangle(name, adjustments, width, height);
    }
    return {0, 0, width, height};
}

} // namespace

bool refresh_text(frame_layout& layout, const text_frame& frame)
{
    std::vector<std::string> texts;
    size_t p = 0;
    for (pugi::xml_node paragraph : paragraphs(frame)) {
        if (p >= layout.paragraphs.size())
            return false;
        const std::vector<text_span>& spans = layout.paragraphs[p++].spans;
        size_t s = 0;
        for (pugi::xml_node child = paragraph.first_child(); child; child = child.next_sibling()) {
            const bool text = is_element(child, ns::dml, "r") || is_element(child, ns::dml, "fld");
            if (!text && !is_element(child, ns::dml, "br"))
                continue;
            if (s >= spans.size() || (spans[s].text == "\n") == text)
                return false;
            texts.push_back(text ? run_text(run{frame.part, child}) : "\n");
            ++s;
        }
        if (s != spans.size())
            return false;
    }
    if (p != layout.paragraphs.size())
        return false;
    size_t next = 0;
    for (paragraph_layout& paragraph : layout.paragraphs)
        for (text_span& span : paragraph.spans)
            span.text = std::move(texts[next++]);
    return true;
}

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
        return points_of(std::max(0.0, number_of(body_attribute(name), fallback)));
    };
    const double box_width = std::clamp(attribute_number(extent, "cx", 0), 0.0, largest_coordinate);
    const double box_height = std::clamp(attribute_number(extent, "cy", 0), 0.0, largest_coordinate);
    const text_rectangle text = text_rectangle_of({shape, layout_shape, master_shape}, box_width, box_height);
    frame_layout layout;
    layout.width = (text.right - text.left) / emu_per_point - inset("lIns", 91440) - inset("rIns", 91440);
    layout.height = (text.bottom - text.top) / emu_per_point - inset("tIns", 45720) - inset("bIns", 45720);
    layout.wrap = std::strcmp(body_attribute("wrap").value(), "none") != 0;
    if (layout.width <= 0 && layout.wrap)
        return std::nullopt;
    layout.height = std::max(0.0, layout.height);
    for (pugi::xml_node body : bodies) {
        if (pugi::xml_node shrink = child_element(body, ns::dml, "normAutofit")) {
            layout.shown.kind = shown_fit::shrunk;
            // The stored scale is the shape's own: an inherited choice was never worked out for this text.
            if (body == bodies[0])
                layout.shown.scale = {
                    static_cast<int>(std::clamp(number_of(shrink.attribute("fontScale"), 100000), 1000.0, 100000.0)),
                    static_cast<int>(std::clamp(number_of(shrink.attribute("lnSpcReduction"), 0), 0.0, 100000.0))};
            break;
        }
        if (child_element(body, ns::dml, "spAutoFit")) {
            layout.shown.kind = shown_fit::grown;
            break;
        }
        if (child_element(body, ns::dml, "noAutofit"))
            break;
    }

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
        chain.headings = kind_of(ph.type) == "title";
        layout.title = chain.headings;
    } else {
        pugi::xml_node font_reference = child_element(child_element(shape, ns::pml, "style"), ns::dml, "fontRef");
        chain.headings = std::strcmp(font_reference.attribute("idx").value(), "major") == 0;
    }
    std::array<std::optional<paragraph_format>, 9> level_formats;
    for (pugi::xml_node paragraph : paragraphs(frame))
        layout.paragraphs.push_back(describe_paragraph(frame, paragraph, chain, level_formats));
    return layout;
}

namespace {

// A table row and the cells that decide its height, with their widths (a cell merged into another, or spanning
// rows, does not).
struct row_cells
{
    pugi::xml_node row;
    std::vector<std::pair<pugi::xml_node, double>> cells;
};

// The rows of a table in order, each with the cells that decide its height.
std::vector<row_cells> height_cells(pugi::xml_node tbl)
{
    std::vector<double> columns;
    for (pugi::xml_node column : child_element(tbl, ns::dml, "tblGrid").children()) {
        if (is_element(column, ns::dml, "gridCol"))
            columns.push_back(std::clamp(attribute_number(column, "w", 0), 0.0, largest_coordinate) / emu_per_point);
    }
    std::vector<row_cells> rows;
    for (pugi::xml_node row : tbl.children()) {
        if (!is_element(row, ns::dml, "tr"))
            continue;
        rows.push_back({row, {}});
        size_t column = 0;
        for (pugi::xml_node cell : row.children()) {
            if (!is_element(cell, ns::dml, "tc"))
                continue;
            const size_t span = static_cast<size_t>(std::clamp(attribute_number(cell, "gridSpan", 1), 1.0, 1000.0));
            double width = 0;
            for (size_t c = column; c < column + span && c < columns.size(); ++c)
                width += columns[c];
            column += span;
            if (cell.attribute("hMerge") || cell.attribute("vMerge") || attribute_number(cell, "rowSpan", 1) > 1)
                continue;
            rows.back().cells.emplace_back(cell, width);
        }
    }
    return rows;
}

pugi::xml_node table_element(const shape& table)
{
    const pugi::xml_node grid_data =
        child_element(child_element(table.node, ns::dml, "graphic"), ns::dml, "graphicData");
    return child_element(grid_data, ns::dml, "tbl");
}

} // namespace

std::optional<table_layout> describe_table(const shape& table)
{
    if (!table.part || !holds_table(table))
        return std::nullopt;
    const slide_styles& styles = table.part->styles;
    const pugi::xml_node offset = child_element(child_element(table.node, ns::pml, "xfrm"), ns::dml, "off");
    if (!offset || !styles.slide_size)
        return std::nullopt;
    table_layout layout;
    layout.top = std::clamp(attribute_number(offset, "y", 0), -largest_coordinate, largest_coordinate) / emu_per_point;
    layout.slide_height =
        std::clamp(attribute_number(styles.slide_size, "cy", 0), 0.0, largest_coordinate) / emu_per_point;
    // Cells inherit their text's properties from the presentation's defaults and the theme's body fonts.
    style_chain chain;
    chain.default_text_style = styles.default_text_style;
    chain.fonts = fonts_of(styles.theme);
    for (const row_cells& row : height_cells(table_element(table))) {
        layout.rows.push_back(
            {std::clamp(attribute_number(row.row, "h", 0), 0.0, largest_coordinate) / emu_per_point, {}});
        for (const auto& [cell, width] : row.cells) {
            const pugi::xml_node body = child_element(cell, ns::dml, "txBody");
            const pugi::xml_node properties = child_element(cell, ns::dml, "tcPr");
            const auto margin = [&properties](const char* name, double fallback) {
                return points_of(std::max(0.0, number_of(properties.attribute(name), fallback)));
            };
            table_layout::cell described;
            described.text.width = std::max(0.0, width - margin("marL", 91440) - margin("marR", 91440));
            described.vertical_margins = margin("marT", 45720) + margin("marB", 45720);
            chain.shape_list_style = child_element(body, ns::dml, "lstStyle");
            chain.reset_levels();
            std::array<std::optional<paragraph_format>, 9> level_formats;
            const text_frame frame{table.part, body};
            for (pugi::xml_node paragraph : paragraphs(frame))
                described.text.paragraphs.push_back(describe_paragraph(frame, paragraph, chain, level_formats));
            layout.rows.back().cells.push_back(std::move(described));
        }
    }
    return layout;
}

bool refresh_table_text(table_layout& layout, const shape& table)
{
    const auto rows = height_cells(table_element(table));
    if (rows.size() != layout.rows.size())
        return false;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].cells.size() != layout.rows[r].cells.size())
            return false;
        for (size_t c = 0; c < rows[r].cells.size(); ++c) {
            const text_frame frame{table.part, child_element(rows[r].cells[c].first, ns::dml, "txBody")};
            if (!refresh_text(layout.rows[r].cells[c].text, frame))
                return false;
        }
    }
    return true;
}

double table_overrun(const table_layout& layout, const text_measurer& measure)
{
    double bottom = layout.top;
    for (const table_layout::row& row : layout.rows) {
        double height = row.height;
        for (const table_layout::cell& cell : row.cells)
            height = std::max(height, text_height(cell.text, measure) + cell.vertical_margins);
        bottom += height;
    }
    return bottom - layout.slide_height;
}

} // namespace velmora::layout
