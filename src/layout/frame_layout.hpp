#pragma once

#include "presentation.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::layout {

// A run's font as the layout needs it; size in points.
struct font_face
{
    std::string family;
    double size = 18;
    bool bold = false;
    bool italic = false;
    std::string caps; // "all" or "small" for text drawn in capitals, "" as written
};

// Line spacing or the space before or after a paragraph: a share of single spacing (1.0 = 100 %), or points.
struct spacing
{
    bool in_points = false;
    double value = 0;
};

// A piece of a paragraph's text in one font: a run's text, a field's text, or "\n" for a line break.
struct text_span
{
    std::string text;
    font_face font;
};

struct paragraph_layout
{
    std::vector<text_span> spans;
    font_face end_font; // sizes a paragraph without text
    double margin = 0;  // points from the left inset to the text of every line but the first
    double indent = 0;  // the first line's start less the margin (negative for a hanging bullet)
    std::string bullet; // "" without one
    font_face bullet_font;
    spacing line_spacing{false, 1.0};
    spacing before;
    spacing after;
};

// A shape's text frame as PowerPoint lays it out; lengths in points, the box less its insets.
struct frame_layout
{
    double width = 0;
    double height = 0;
    bool wrap = true; // lines break at the box's width; otherwise only at line breaks and paragraph ends
    std::vector<paragraph_layout> paragraphs;
};

// The layout of a shape's own text frame, its properties resolved through the shape, its placeholder on the
// layout and the master, the master's text styles, the presentation's default text style and the theme's fonts.
// Nothing for a table cell, vertical text, several columns, or a frame whose size cannot be found.
std::optional<frame_layout> describe_frame(const pptx::text_frame& frame);

// Measures text as the home application sets it; the program supplies it from a text engine. Empty functions
// mean no engine: frames then get a bare shrink-on-overflow.
struct text_measurer
{
    // Byte offsets in text after which a line may end, in increasing order.
    std::function<std::vector<size_t>(const std::string& text)> break_points;
    // The advance of text set in font, in points.
    std::function<double(const std::string& text, const font_face& font)> advance;
};

// The largest font scale (100 % down to 25 % in steps of 2.5 %) that, with the smallest line-spacing reduction
// (0, 10 or 20 %) that suffices, lets the text fit the frame's height; the smallest when none does.
pptx::autofit_scale fit_frame(const frame_layout& layout, const text_measurer& measure);

} // namespace velmora::layout
