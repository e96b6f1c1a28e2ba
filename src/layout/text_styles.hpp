#pragma once
// How the text of a frame or a table cell inherits its properties: from its own list style, its placeholder's on
// the layout and the master, the master's text styles, the presentation's default text style and the theme's fonts.
// Shared by frame_layout.cpp and table_layout.cpp.

#include "frame_layout.hpp"
#include "xml_names.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::layout {

namespace ns = pptx::ns;
using pptx::child_element;
using pptx::is_element;
using pptx::local_name;

constexpr double emu_per_point = 12700;
// The format's own bounds, so that no value from a file can overflow what is computed from it: a coordinate
// (ST_Coordinate32, about 2.1e9 EMU), a font size (1 to 4,000 pt), spacing in points (0 to 1,584 pt) and as a
// share (0 to 13,200 %).
constexpr double largest_coordinate = 2147483647;
constexpr double smallest_size = 1;
constexpr double largest_size = 4000;

// A number of the file's, or fallback when there is none or it is not a finite number.
inline double number_of(pugi::xml_attribute attribute, double fallback)
{
    if (!attribute)
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(attribute.value(), &end);
    return end == attribute.value() || !std::isfinite(value) ? fallback : value;
}

inline double attribute_number(pugi::xml_node node, const char* name, double fallback)
{
    return number_of(node.attribute(name), fallback);
}

// A length in EMU given as points, held within the format's coordinates.
inline double points_of(double emu)
{
    return std::clamp(emu, -largest_coordinate, largest_coordinate) / emu_per_point;
}

inline bool is_true(pugi::xml_attribute attribute)
{
    return std::strcmp(attribute.value(), "1") == 0 || std::strcmp(attribute.value(), "true") == 0;
}

// "lvl1pPr" .. "lvl9pPr" of a list style or text style.
inline pugi::xml_node level_of(pugi::xml_node style, int level)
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

// The theme's fonts, or none without a theme.
theme_fonts fonts_of(const pptx::xml_part* theme);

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

// A paragraph's format along its properties: margins, spacing, tabs and the bullet (its font still to be set from
// the paragraph's first run).
struct paragraph_format
{
    paragraph_layout layout;  // without spans and fonts
    double bullet_scale = 1;  // buSzPct
    double bullet_points = 0; // buSzPts, 0 when not given
    std::string bullet_typeface;
};

// A paragraph's layout: its format through the chain (found once per level in level_formats) and its spans, each
// in its run's font.
paragraph_layout describe_paragraph(const pptx::text_frame& frame, pugi::xml_node paragraph, const style_chain& chain,
                                    std::array<std::optional<paragraph_format>, 9>& level_formats);

} // namespace velmora::layout
