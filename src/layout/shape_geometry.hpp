#pragma once

#include <pugixml.hpp>

#include <map>
#include <string>

namespace velmora::layout {

// Where a shape lays its text out, in EMU from the top left corner of its box.
struct text_rectangle
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// The text rectangle of a preset shape (prstGeom's prst) of the given size: an ellipse, an arrow or a callout sets
// its text in a smaller rectangle that its guides define. adjustments are avLst's guides by name ("adj" -> "val
// 50000"); the preset's defaults stand for the rest. The whole box for "rect" and for an unknown preset.
text_rectangle preset_text_rectangle(const std::string& preset, const std::map<std::string, std::string>& adjustments,
                                     double width, double height);

// The text rectangle of a custom geometry (a:custGeom), from its own guides and a:rect; the whole box without one.
text_rectangle custom_text_rectangle(pugi::xml_node custom_geometry, double width, double height);

} // namespace velmora::layout
