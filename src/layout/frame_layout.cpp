/*
 * Reads a text shape's XML into the plain frame_layout that the fit is worked out on: the room for
 * text in points, and each paragraph's spans, fonts, spacing, tabs and bullet. describe_frame
 * finds the placeholders the shape inherits from, settles the box and body properties, and builds
 * one style_chain that describe_paragraph uses for every paragraph. Lookups go from the most
 * specific source to the most general and stop at the first that sets a value, so the order of
 * each list of shapes or levels matters. refresh_text later puts new text into a finished layout
 * without resolving its formats again.
 */
#include "frame_layout.hpp"
#include "shape_geometry.hpp"
#include "text_styles.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace velmora::layout {

using namespace pptx;

namespace {

struct placeholder
{
    bool present = false;
    std::string type; // "" when not given
    std::string idx;
};

// A shape without a ph element, such as a plain text box, gives present == false and so inherits
// nothing from a layout or master placeholder.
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
    // Everything else lands here, a missing type ("") and "subTitle" included, so a subtitle can
    // inherit from a body placeholder.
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
        // An idx match ends the search at once, while a match by kind is only remembered, since a
        // later shape may still have the right idx. With no idx match, the first shape of the same
        // kind in document order is the answer.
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

theme_font_collection collection_of(pugi::xml_node fonts)
{
    theme_font_collection collection;
    collection.latin = child_element(fonts, ns::dml, "latin").attribute("typeface").value();
    collection.east_asian = child_element(fonts, ns::dml, "ea").attribute("typeface").value();
    collection.complex = child_element(fonts, ns::dml, "cs").attribute("typeface").value();
    // emplace keeps the first typeface given for a script and ignores later duplicates; entries
    // with an empty typeface are left out.
    auto scripts = std::make_shared<std::map<std::string, std::string>>();
    for (pugi::xml_node font : fonts.children()) {
        if (is_element(font, ns::dml, "font") && *font.attribute("typeface").value())
            scripts->emplace(font.attribute("script").value(), font.attribute("typeface").value());
    }
    collection.scripts = std::move(scripts);
    return collection;
}

} // namespace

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

namespace {

// A run's font: its own properties over its paragraph's font (the paragraph's defaults, then the level's along the
// chain, resolved once for all the level's paragraphs, then 18 pt in the theme's fonts).
font_face font_of(pugi::xml_node run_properties, const font_face& paragraph_font, const style_chain& chain)
{
    // Works on a copy, so one run's size or typeface does not carry over to the next run of the
    // paragraph.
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

// The levels come most specific first. The first one that has the attribute decides, even when its
// value is 0: marL="0" on a paragraph overrides an inherited margin.
double first_attribute_along(const std::vector<pugi::xml_node>& levels, const char* name, double fallback)
{
    for (pugi::xml_node level : levels) {
        if (level.attribute(name))
            return attribute_number(level, name, fallback);
    }
    return fallback;
}

// A share of single spacing or a number of points: spcPct 90000 gives {false, 0.9}, spcPts 1200
// gives {true, 12}. The limits keep a damaged file from producing negative or enormous heights.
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
    // The search for the next stop is binary and needs the stops in ascending order, which the
    // file need not keep.
    std::sort(tabs.begin(), tabs.end(), [](const tab_stop& a, const tab_stop& b) { return a.position < b.position; });
    return tabs;
}

// Each property is searched on its own, so the margin may come from the paragraph and the indent
// from the master. The levels must be ordered most specific first.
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
    // Held by shared pointer, so the paragraphs that copy this format share one list of stops
    // however long it is.
    layout.tabs = std::make_shared<const std::vector<tab_stop>>(tabs_of(first_child_along(levels, "tabLst")));
    layout.default_tab = points_of(first_attribute_along(levels, "defTabSz", 914400));
    // 914400 EMU is 72 points. Finding the next default stop divides by this step, so zero or less
    // cannot be let through.
    if (layout.default_tab <= 0)
        layout.default_tab = 72;

    // The bullet: whichever kind the most specific level names.
    for (pugi::xml_node level_node : levels) {
        // buNone ends the search, so a paragraph can switch off a bullet that a more general level
        // sets.
        if (child_element(level_node, ns::dml, "buNone"))
            break;
        pugi::xml_node character = child_element(level_node, ns::dml, "buChar");
        const bool numbered = static_cast<bool>(child_element(level_node, ns::dml, "buAutoNum"));
        const bool picture = static_cast<bool>(child_element(level_node, ns::dml, "buBlip"));
        if (!character && !numbered && !picture)
            continue;
        // A numbered paragraph's actual number is not worked out: the bullet serves to measure
        // width, and "9." is taken for any number, as a square is for any picture.
        layout.bullet = character ? character.attribute("char").value() : numbered ? "9." : "\u25A0";
        if (layout.bullet.empty())
            layout.bullet = "\u2022";
        // Size and typeface are searched from the most specific level again, since they may be set
        // on another level than the one that names the bullet.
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
    // Any child element counts, even one that format_of does not read; that costs only a format of
    // the paragraph's own.
    if (properties.first_child())
        return true;
    // These are the attributes format_of reads. One that is read there but not listed here would
    // be ignored on a paragraph that sets nothing else, because it would take its level's cached
    // format.
    for (const char* name : {"marL", "marR", "indent", "defTabSz"})
        if (properties.attribute(name))
            return true;
    return false;
}

} // namespace

// Fills level_formats as levels are first met. The cache holds formats resolved through this
// chain, so it must not be reused with another chain.
paragraph_layout describe_paragraph(const text_frame& frame, pugi::xml_node paragraph, const style_chain& chain,
                                    std::array<std::optional<paragraph_format>, 9>& level_formats)
{
    pugi::xml_node properties = child_element(paragraph, ns::dml, "pPr");
    // Levels run from 0 to 8, and the clamp keeps the index inside the nine entries of
    // level_formats whatever the file says.
    const int level = static_cast<int>(std::clamp(attribute_number(properties, "lvl", 0), 0.0, 8.0));
    const auto& inherited = chain.inherited_levels(level);
    // Most paragraphs take their format from their level alone: it is found once per level.
    paragraph_format own;
    const paragraph_format* format = &own;
    if (changes_format(properties)) {
        // The paragraph's own properties go in front of the inherited levels, so that they win in
        // every lookup.
        std::vector<pugi::xml_node> levels{properties};
        levels.insert(levels.end(), inherited.begin(), inherited.end());
        own = format_of(levels);
    } else {
        auto& cached = level_formats[static_cast<size_t>(level)];
        if (!cached)
            cached = format_of(inherited);
        format = &*cached;
    }
    // Fonts build up in order: the level's font, then the paragraph's defRPr over it, then each
    // run's own rPr over both.
    font_face paragraph_font = chain.level_font(level);
    chain.apply(paragraph_font, child_element(properties, ns::dml, "defRPr"));

    // A copy, because spans and bullet font are added below and the cached format must stay free
    // of them for the next paragraph.
    paragraph_layout layout = format->layout;
    for (pugi::xml_node child = paragraph.first_child(); child; child = child.next_sibling()) {
        const bool is_run = is_element(child, ns::dml, "r");
        if (is_run || is_element(child, ns::dml, "fld")) {
            layout.spans.push_back({run_text(run{frame.part, child}),
                                    font_of(child_element(child, ns::dml, "rPr"), paragraph_font, chain)});
        } else if (is_element(child, ns::dml, "br")) {
            // A break becomes a span whose text is exactly "\n": measuring splits the paragraph at
            // such spans, and refresh_text tells breaks from runs by it. Its font gives the height
            // of the line it ends when that line is empty.
            layout.spans.push_back({"\n", font_of(child_element(child, ns::dml, "rPr"), paragraph_font, chain)});
        }
    }
    // Gives the height of a paragraph without text, or of the empty line after a final break.
    layout.end_font = font_of(child_element(paragraph, ns::dml, "endParaRPr"), paragraph_font, chain);
    if (!layout.bullet.empty()) {
        // The bullet follows the font of the first span. At 20 pt with buSzPct 50000 it is 10 pt;
        // a size in points, when there is one, replaces that result altogether.
        layout.bullet_font = layout.spans.empty() ? layout.end_font : layout.spans.front().font;
        layout.bullet_font.size *= format->bullet_scale;
        if (format->bullet_points > 0)
            layout.bullet_font.size = format->bullet_points;
        // A bullet's own typeface (Wingdings, Symbol) draws every character of it, whatever its script.
        const std::string& typeface = format->bullet_typeface;
        // A name that starts with "+" refers to a theme font, not to a typeface, so the font taken
        // from the text stays.
        if (!typeface.empty() && typeface.rfind('+', 0) != 0)
            layout.bullet_font.family = layout.bullet_font.east_asian = layout.bullet_font.complex =
                layout.bullet_font.symbol = typeface;
    }
    return layout;
}

namespace {

// The shape's geometry: its own, else its placeholder's on the layout, else on the master.
text_rectangle text_rectangle_of(const std::vector<pugi::xml_node>& shapes, double width, double height)
{
    // The first shape that states a geometry decides, custom or preset; the ones after it can then
    // add only adjustments.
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
            // emplace keeps the first value of each name, and the shapes run from the slide's own
            // to the master's. If the shape sets "adj1" and the layout sets "adj1" and "adj2", the
            // shape's "adj1" and the layout's "adj2" are used.
            for (pugi::xml_node guide : child_element(other, ns::dml, "avLst").children())
                adjustments.emplace(guide.attribute("name").value(), guide.attribute("fmla").value());
        }
        return preset_text_rectangle(name, adjustments, width, height);
    }
    // No geometry anywhere: the text may use the whole box.
    return {0, 0, width, height};
}

} // namespace

// Replaces the texts of a layout described earlier from the same frame. Paragraphs, runs and
// breaks must line up one for one; formatting is not compared, so fonts and spacing stay as first
// described. On false the layout is unchanged, because the new texts are gathered first and
// written only once everything has matched.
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
            // Refuses a run where the layout has a break, a break where it has a run, and a child
            // beyond the last span.
            if (s >= spans.size() || (spans[s].text == "\n") == text)
                return false;
            texts.push_back(text ? run_text(run{frame.part, child}) : "\n");
            ++s;
        }
        // Fewer runs or breaks than spans means that something was removed, and the old spans
        // would no longer match.
        if (s != spans.size())
            return false;
    }
    if (p != layout.paragraphs.size())
        return false;
    // The texts lie in one flat list in span order, and the checks above made their number equal
    // to the number of spans.
    size_t next = 0;
    for (paragraph_layout& paragraph : layout.paragraphs)
        for (text_span& span : paragraph.spans)
            span.text = std::move(texts[next++]);
    return true;
}

// Returns nothing for a frame the layout model does not cover: a parent that is not an sp shape,
// no size anywhere in the chain, text that is not horizontal, more than one column, or no width
// left to wrap in.
std::optional<frame_layout> describe_frame(const text_frame& frame)
{
    pugi::xml_node shape = frame.body.parent();
    if (!is_element(shape, ns::pml, "sp") || !frame.part)
        return std::nullopt;
    const slide_styles& styles = frame.part->styles;
    const placeholder ph = placeholder_of(shape);
    const pugi::xml_node layout_shape = matching_placeholder(styles.layout, ph, true);
    // On the master the idx is not compared: only the kind links a slide's placeholder to one
    // there.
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
    // Each attribute is looked up separately, so a shape that sets only lIns still inherits its
    // other insets and its wrapping.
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
    // The rectangle is in EMU and the insets default to 7.2 points at each side and 3.6 at top and
    // bottom. A text rectangle 9144000 EMU wide is 720 points, which leaves 705.6 for text.
    layout.width = (text.right - text.left) / emu_per_point - inset("lIns", 91440) - inset("rIns", 91440);
    layout.height = (text.bottom - text.top) / emu_per_point - inset("tIns", 45720) - inset("bIns", 45720);
    layout.wrap = std::strcmp(body_attribute("wrap").value(), "none") != 0;
    // Without wrapping, the width does not decide where lines end, so such a frame is kept even
    // when its insets use up the width.
    if (layout.width <= 0 && layout.wrap)
        return std::nullopt;
    layout.height = std::max(0.0, layout.height);
    // The first body that names any of the three choices settles the matter: noAutofit on the
    // shape stops the search, so an inherited normAutofit is not seen.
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

    // Only a placeholder gets the layout's and master's list styles and a master text style. Other
    // shapes rely on their own list style and the default text style.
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
        // A title uses the heading fonts, and the flag copied to the layout also selects the
        // separate list of scales tried for titles.
        chain.headings = kind_of(ph.type) == "title";
        layout.title = chain.headings;
    } else {
        // Outside placeholders, the shape's style picks the theme font: idx "major" means the
        // heading fonts, and a missing reference does not.
        pugi::xml_node font_reference = child_element(child_element(shape, ns::pml, "style"), ns::dml, "fontRef");
        chain.headings = std::strcmp(font_reference.attribute("idx").value(), "major") == 0;
    }
    // Lives for this frame alone, as the formats in it depend on the chain built above.
    std::array<std::optional<paragraph_format>, 9> level_formats;
    for (pugi::xml_node paragraph : paragraphs(frame))
        layout.paragraphs.push_back(describe_paragraph(frame, paragraph, chain, level_formats));
    return layout;
}

} // namespace velmora::layout
