#pragma once

#include "presentation.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace velmora::layout {

// A text that many spans share, such as a typeface or a language inherited from a level: its copies share one
// string, so a long inherited attribute costs its length once, not once a span.
class shared_text
{
public:
    shared_text() = default;
    shared_text(const std::string& text) : text_(text.empty() ? nullptr : std::make_shared<const std::string>(text)) {}
    shared_text(const char* text) : shared_text(std::string(text)) {}

    const std::string& str() const { return text_ ? *text_ : nothing(); }
    operator const std::string&() const { return str(); }
    bool empty() const { return !text_; }

    friend bool operator==(const shared_text& a, const shared_text& b)
    {
        return a.text_ == b.text_ || a.str() == b.str();
    }
    friend bool operator!=(const shared_text& a, const shared_text& b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& out, const shared_text& text) { return out << text.str(); }

private:
    static const std::string& nothing()
    {
        static const std::string none;
        return none;
    }
    std::shared_ptr<const std::string> text_;
};

// A run's fonts as the layout needs them; size in points. PowerPoint sets each script in its own typeface: Latin
// text in latin, Chinese, Japanese and Korean in east_asian, Arabic, Hebrew, Thai, the Indic scripts ... in
// complex, the symbol area (U+F000-U+F0FF) in symbol. An empty typeface leaves the script to the theme's font for
// it (script_fonts, by ISO 15924 code: "Hans", "Jpan", "Arab", ...), then to latin.
struct font_face
{
    shared_text family; // Latin
    shared_text east_asian;
    shared_text complex;
    shared_text symbol;
    std::shared_ptr<const std::map<std::string, std::string>> script_fonts;
    shared_text language; // the run's lang (then altLang): which Han script its ideographs are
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

// A tab stop: its position in points from the text rectangle's left edge, and how the text after it aligns there.
struct tab_stop
{
    double position = 0;
    char alignment = 'l'; // 'l' left, 'r' right, 'c' centre, 'd' decimal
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
    font_face end_font;      // sizes a paragraph without text
    double margin = 0;       // points from the left inset to the text of every line but the first
    double right_margin = 0; // points kept free at the right of every line
    double indent = 0;       // the first line's start less the margin (negative for a hanging bullet)
    std::string bullet;      // "" without one
    font_face bullet_font;
    spacing line_spacing{false, 1.0};
    spacing before;
    spacing after;
    std::shared_ptr<const std::vector<tab_stop>> tabs; // in increasing position; shared by a level's paragraphs
    double default_tab = 72;                           // beyond the last stop, tabs stand at multiples of this
};

// How PowerPoint showed a frame's text, as the file says: it fitted the text into the frame (a:normAutofit, at the
// stored scale), grew the shape to the text (a:spAutoFit), or neither (a:noAutofit or no choice: the text may
// overflow).
struct shown_fit
{
    enum kind_type
    {
        none,
        shrunk,
        grown
    } kind = none;
    pptx::autofit_scale scale;
};

// A shape's text frame as PowerPoint lays it out; lengths in points: its text rectangle less its insets.
struct frame_layout
{
    double width = 0;
    double height = 0;
    bool wrap = true;   // lines break at the box's width; otherwise only at line breaks and paragraph ends
    bool title = false; // a title or centred-title placeholder, which PowerPoint shrinks to 90 % and no further
    std::vector<paragraph_layout> paragraphs;
    shown_fit shown;
};

// The layout of a shape's own text frame, its properties resolved through the shape, its placeholder on the
// layout and the master, the master's text styles, the presentation's default text style and the theme's fonts.
// Nothing for a table cell, vertical text, several columns, or a frame whose size cannot be found.
std::optional<frame_layout> describe_frame(const pptx::text_frame& frame);

// The layout of the same frame after its runs' text changed: layout, its description before, with each run's and
// field's text read again. Cheaper than describing the frame anew; false, with layout as it was, when the frame's
// runs no longer match it.
bool refresh_text(frame_layout& layout, const pptx::text_frame& frame);

// What text set in a font takes: its advance and the height of its lines (ascent plus descent of the fonts it is
// drawn in), in points.
struct text_metrics
{
    double advance = 0;
    double height = 0;
};

// Measures text as the home application sets it; the program supplies it from a text engine. Empty functions
// mean no engine: frames then get a bare shrink-on-overflow.
struct text_measurer
{
    // Byte offsets in text after which a line may end, in increasing order.
    std::function<std::vector<size_t>(const std::string& text)> break_points;
    // What text takes set in font; for "" the height of a line of that font alone.
    std::function<text_metrics(const std::string& text, const font_face& font)> metrics;
};

// The first of the font scales and line-spacing reductions PowerPoint tries, in its order, that lets the text fit
// the frame: 100 %, then 10 % less line spacing, then 97.5 %, then from 92.5 % down to 25 % in steps of 7.5 %, each
// with no reduction, then 10 %, then 20 %; the last when none fits. A title goes from 100 % straight to 90 %, and
// on down the grid below 90 % only where its text does not fit there.
pptx::autofit_scale fit_frame(const frame_layout& layout, const text_measurer& measure);

// The fit of a translated copy. Where PowerPoint showed the original text fitting its frame (original.shown) but
// the model finds that text too tall, the model is off by that much: the copy is fitted into the room the original
// takes in the model, so it shrinks only as much as its growth needs. Otherwise, and without an original, into
// the frame.
pptx::autofit_scale fit_copy(const frame_layout& copy, const frame_layout* original, const text_measurer& measure);

// Fits translated frames as fit_copy does: the scale, or nothing when the frame cannot be laid out (no text
// engine, or it failed). Empty: frames get a bare shrink-on-overflow.
using frame_fitter =
    std::function<std::optional<pptx::autofit_scale>(const frame_layout& copy, const frame_layout* original)>;

// The height a frame's text takes at full size, in points.
double text_height(const frame_layout& layout, const text_measurer& measure);

// The width of the widest line of a frame's text laid out without wrapping, with its margins, at full size.
double widest_line(const frame_layout& layout, const text_measurer& measure);

// A table as PowerPoint grows it: each row as tall as its tallest cell at the text's own size, and at least its
// own height; lengths in points.
struct table_layout
{
    struct cell
    {
        frame_layout text;           // its width less the cell's margins; its height unused
        double vertical_margins = 0; // top and bottom
    };
    struct row
    {
        double height = 0; // as the file gives it
        std::vector<cell> cells;
    };
    double top = 0; // from the slide's top edge
    double slide_height = 0;
    std::vector<row> rows;
};

// The layout of a table's cells, their properties resolved through the presentation's defaults and the theme.
// Nothing when the shape holds no table, or its place or the slide's size is not given.
std::optional<table_layout> describe_table(const pptx::shape& table);

// The same table after its runs' text changed: each cell's text read again; false when the cells no longer match.
bool refresh_table_text(table_layout& layout, const pptx::shape& table);

// How far below the slide's bottom edge the grown table reaches; negative when it ends above it.
double table_overrun(const table_layout& layout, const text_measurer& measure);

// How far past the bottom edge a grown table may seem to reach and still end there: the model's rows are off by a
// few points, and a table that ends at the edge in the original must not seem to pass it. 2 % of the slide.
double bottom_edge_tolerance(const table_layout& layout);

// A fitter that lays each frame out with measure; it never throws.
frame_fitter fitter_here(text_measurer measure);

} // namespace velmora::layout
