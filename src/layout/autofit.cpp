// The fit of a frame's text: every piece of text between two line-break opportunities is measured once at full
// size; trying a scale then costs arithmetic, and stops at the first line that passes the bottom of the frame.
#include "frame_layout.hpp"

#include "utf8.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::layout {

using namespace pptx;

namespace {

// A piece of a paragraph's text between two line-break opportunities, or a row of tabs, at full size.
struct measured_piece
{
    double width = 0;   // with its trailing blanks
    double visible = 0; // without them: blanks at a line's end take no room
    double height = 0;  // the tallest line height of its fonts
    size_t tabs = 0;    // for a row of tabs, how many: each one's width is found on the line
    bool glued = false; // no line may end before it: a tab stays with what precedes it
    // Where it stands in its segment, for breaking it between characters when it is wider than a line.
    size_t start = 0;
    size_t end = 0;
    std::vector<double> characters; // each character's advance, measured the first time it must be broken
};

// The text between two line breaks of a paragraph.
struct measured_segment
{
    std::string text;
    std::vector<size_t> span_starts; // byte offset of each span's text in text
    std::vector<const text_span*> spans;
    std::vector<measured_piece> pieces;
    double empty_height = 0; // the height of a line without text
};

struct measured_paragraph
{
    const paragraph_layout* layout = nullptr;
    std::vector<measured_segment> segments;
    double bullet_width = 0;
};

bool is_blank_byte(char c)
{
    return c == ' ' || c == '\t';
}

// The metrics of segment.text[from, to), each part in its span's font; span is the first span that may hold it and
// moves on with the text, so a paragraph costs linear time in its spans and pieces.
text_metrics measure_range(const measured_segment& segment, size_t from, size_t to, size_t& span,
                           const text_measurer& measure)
{
    text_metrics total;
    while (span + 1 < segment.spans.size() && segment.span_starts[span + 1] <= from)
        ++span;
    for (size_t i = span; i < segment.spans.size() && segment.span_starts[i] < to; ++i) {
        const size_t span_end = segment.span_starts[i] + segment.spans[i]->text.size();
        const size_t start = std::max(from, segment.span_starts[i]);
        const size_t end = std::min(to, span_end);
        if (start >= end)
            continue;
        const text_metrics part = measure.metrics(segment.text.substr(start, end - start), segment.spans[i]->font);
        total.advance += part.advance;
        total.height = std::max(total.height, part.height);
    }
    return total;
}

void add_piece(measured_segment& segment, size_t from, size_t to, bool glued, size_t& span,
               const text_measurer& measure)
{
    measured_piece piece;
    piece.start = from;
    piece.end = to;
    piece.glued = glued;
    const bool tab = to == from + 1 && segment.text[from] == '\t';
    const text_metrics metrics = measure_range(segment, from, to, span, measure);
    piece.height = metrics.height;
    if (tab) {
        // Tabs in a row are one piece: a paragraph of a million tabs takes the memory of one.
        measured_piece* last = segment.pieces.empty() ? nullptr : &segment.pieces.back();
        if (last && last->tabs > 0 && last->end == from && !glued && last->height == piece.height) {
            ++last->tabs;
            last->end = to;
            return;
        }
        piece.tabs = 1;
    } else {
        piece.width = metrics.advance;
        size_t visible_end = to;
        while (visible_end > from && is_blank_byte(segment.text[visible_end - 1]))
            --visible_end;
        size_t blank_span = span;
        piece.visible = visible_end == to
                            ? piece.width
                            : piece.width - measure_range(segment, visible_end, to, blank_span, measure).advance;
    }
    segment.pieces.push_back(std::move(piece));
}

measured_segment measure_segment(const std::vector<const text_span*>& spans, const font_face& empty_font,
                                 const text_measurer& measure)
{
    measured_segment segment;
    segment.spans = spans;
    for (const text_span* span : spans) {
        segment.span_starts.push_back(segment.text.size());
        segment.text += span->text;
    }
    segment.empty_height = measure.metrics("", empty_font).height;
    if (segment.text.empty())
        return segment;
    std::vector<size_t> cuts = measure.break_points(segment.text);
    cuts.push_back(segment.text.size());
    std::sort(cuts.begin(), cuts.end());
    size_t from = 0;
    size_t span = 0;
    for (size_t cut : cuts) {
        if (cut <= from || cut > segment.text.size())
            continue;
        // A tab is a piece of its own, its width found on the line: no line ends before it, one may after it.
        for (size_t tab = segment.text.find('\t', from); tab != std::string::npos && tab < cut;
             tab = segment.text.find('\t', from)) {
            if (tab > from)
                add_piece(segment, from, tab, false, span, measure);
            add_piece(segment, tab, tab + 1, tab > from, span, measure);
            from = tab + 1;
        }
        if (cut > from)
            add_piece(segment, from, cut, false, span, measure);
        from = cut;
    }
    return segment;
}

measured_paragraph measure_paragraph(const paragraph_layout& layout, const text_measurer& measure)
{
    measured_paragraph paragraph;
    paragraph.layout = &layout;
    std::vector<const text_span*> pending;
    for (const text_span& span : layout.spans) {
        if (span.text == "\n") {
            paragraph.segments.push_back(measure_segment(pending, span.font, measure));
            pending.clear();
        } else if (!span.text.empty()) {
            pending.push_back(&span);
        }
    }
    paragraph.segments.push_back(measure_segment(pending, layout.end_font, measure));
    if (!layout.bullet.empty())
        paragraph.bullet_width = measure.metrics(layout.bullet + " ", layout.bullet_font).advance;
    return paragraph;
}

// Each character's advance in a piece, measured once.
const std::vector<double>& characters_of(measured_segment& segment, measured_piece& piece, const text_measurer& measure)
{
    if (piece.characters.empty()) {
        size_t span = 0;
        for (size_t at = piece.start; at < piece.end;) {
            uint32_t code = 0;
            size_t length = utf8_sequence(segment.text, at, &code);
            if (length == 0)
                length = 1;
            length = std::min(length, piece.end - at);
            piece.characters.push_back(measure_range(segment, at, at + length, span, measure).advance);
            at += length;
        }
    }
    return piece.characters;
}

// The height a frame's text takes at a scale and line-spacing reduction, counted line by line; counting stops once
// it passes limit, so a frame far too small for its text costs no more than one that fits.
class height_counter
{
public:
    height_counter(double scale, double reduction, double limit) : scale_(scale), reduction_(reduction), limit_(limit)
    {
    }

    bool over() const { return height_ > limit_; }
    double height() const { return height_; }

    // A line whose tallest font is line_height (at full size).
    void add_line(const paragraph_layout& layout, double line_height)
    {
        const spacing& line = layout.line_spacing;
        // Exact spacing scales with the font, as the text it spaces does; a share of single spacing also gives up
        // the reduction.
        height_ += line.in_points ? line.value * scale_ : line_height * scale_ * spaced(line.value - reduction_);
    }

    // A line's height at a share of single spacing, as a share of its single height. Above single, PowerPoint adds
    // less than the share: its grown boxes at 125 % and 150 % are 0.9 of the added share taller than at 100 %.
    static double spaced(double share) { return share <= 1 ? std::max(0.0, share) : 1 + (share - 1) * 0.9; }

    void add_space(const spacing& space, double line_height)
    {
        height_ += space.in_points ? space.value * scale_ : space.value * line_height * scale_;
    }

private:
    double scale_;
    double reduction_;
    double limit_;
    double height_ = 0;
};

// Where the next tab stop after x stands (both from the text rectangle's left edge), and its alignment: a search
// of the sorted stops, so a long list costs each tab its logarithm.
tab_stop next_tab(const paragraph_layout& layout, double x)
{
    if (layout.tabs) {
        const auto after = std::upper_bound(layout.tabs->begin(), layout.tabs->end(), x + 1e-9,
                                            [](double at, const tab_stop& stop) { return at < stop.position; });
        if (after != layout.tabs->end())
            return *after;
    }
    const double step = layout.default_tab;
    return {(std::floor(x / step + 1e-9) + 1) * step, 'l'};
}

// Lays a paragraph out line by line into count.
void lay_out(const frame_layout& frame, measured_paragraph& paragraph, const text_measurer& measure, double scale,
             height_counter& count)
{
    const paragraph_layout& layout = *paragraph.layout;
    const double bullet = paragraph.bullet_width * scale;
    const double first_start = layout.bullet.empty() ? layout.margin + layout.indent
                                                     : std::max(layout.margin, layout.margin + layout.indent + bullet);
    const double line_end = frame.width - layout.right_margin;
    bool first_line = true;
    for (measured_segment& segment : paragraph.segments) {
        if (segment.pieces.empty()) {
            count.add_line(layout, segment.empty_height);
            first_line = false;
            if (count.over())
                return;
            continue;
        }
        double start = first_line ? first_start : layout.margin;
        double x = 0; // from start
        double line_height = 0;
        const auto end_line = [&] {
            count.add_line(layout, line_height);
            start = layout.margin;
            x = 0;
            line_height = 0;
            first_line = false;
        };
        for (size_t i = 0; i < segment.pieces.size() && !count.over(); ++i) {
            measured_piece& piece = segment.pieces[i];
            double width = piece.width * scale;
            double visible = piece.visible * scale;
            const double room = line_end - start;
            if (piece.tabs > 0) {
                // Each tab ends at the next stop; the text after the last one ends at a right stop or centres on
                // a centred one. A tab that starts a line is measured from that line's start.
                const double following = i + 1 < segment.pieces.size() && segment.pieces[i + 1].tabs == 0
                                             ? segment.pieces[i + 1].visible * scale
                                             : 0;
                for (size_t k = 0; k < piece.tabs && !count.over(); ++k) {
                    const auto tab_width = [&] {
                        const tab_stop stop = next_tab(layout, start + x);
                        const double after = k + 1 == piece.tabs ? following : 0;
                        const double shift = stop.alignment == 'r' || stop.alignment == 'd' ? after
                                             : stop.alignment == 'c'                        ? after / 2
                                                                                            : 0;
                        return std::max(0.0, stop.position - shift - (start + x));
                    };
                    double tab = tab_width();
                    if (frame.wrap && x > 0 && (k > 0 || !piece.glued) && x + tab > line_end - start) {
                        end_line();
                        tab = tab_width();
                    }
                    x += tab;
                    line_height = std::max(line_height, piece.height);
                }
                continue;
            }
            if (frame.wrap && x > 0 && !piece.glued && x + visible > room)
                end_line();
            if (frame.wrap && x == 0 && visible > line_end - start) {
                // A word longer than the line breaks between whole characters, at least one on each line.
                const std::vector<double>& characters = characters_of(segment, piece, measure);
                for (size_t c = 0; c < characters.size() && !count.over(); ++c) {
                    const double advance = characters[c] * scale;
                    if (x > 0 && x + advance > line_end - start) {
                        line_height = std::max(line_height, piece.height);
                        end_line();
                    }
                    x += advance;
                }
                line_height = std::max(line_height, piece.height);
                continue;
            }
            x += width;
            line_height = std::max(line_height, piece.height);
        }
        if (count.over())
            return;
        count.add_line(layout, line_height);
        first_line = false;
        if (count.over())
            return;
    }
}

// How far the widest line of the text, laid out without wrapping, reaches past the frame's width (0 or less when
// every line fits).
double widest_overrun(const frame_layout& frame, const std::vector<measured_paragraph>& measured, double scale)
{
    double overrun = -frame.width;
    for (const measured_paragraph& paragraph : measured) {
        const paragraph_layout& layout = *paragraph.layout;
        for (const measured_segment& segment : paragraph.segments) {
            if (segment.pieces.empty())
                continue;
            double x = layout.margin + (&segment == &paragraph.segments.front() ? layout.indent : 0);
            for (const measured_piece& piece : segment.pieces)
                x += piece.tabs > 0 ? 0 : piece.width * scale;
            x -= (segment.pieces.back().width - segment.pieces.back().visible) * scale;
            overrun = std::max(overrun, x + layout.right_margin - frame.width);
        }
    }
    return overrun;
}

// The height the text takes at the scale and reduction, or a height past limit once it is sure to pass it.
double text_height(const frame_layout& frame, std::vector<measured_paragraph>& measured, const text_measurer& measure,
                   double scale, double reduction, double limit)
{
    height_counter count(scale, reduction, limit);
    for (size_t p = 0; p < measured.size() && !count.over(); ++p) {
        const paragraph_layout& layout = *measured[p].layout;
        const auto first_height = [&] {
            const measured_segment& first = measured[p].segments.front();
            return first.pieces.empty() ? first.empty_height : first.pieces.front().height;
        };
        if (p > 0)
            count.add_space(layout.before, first_height());
        lay_out(frame, measured[p], measure, scale, count);
        if (p + 1 < measured.size()) {
            const measured_segment& last = measured[p].segments.back();
            count.add_space(layout.after, last.pieces.empty() ? last.empty_height : last.pieces.back().height);
        }
    }
    return count.height();
}

bool fits(const frame_layout& frame, double room, std::vector<measured_paragraph>& measured,
          const text_measurer& measure, double scale, double reduction)
{
    // PowerPoint grows a box to its text exactly: text as wide or as tall as the box, to a rounding, fits it.
    if (!frame.wrap && widest_overrun(frame, measured, scale) > frame.width * 0.005)
        return false;
    const double room_with_rounding = room * 1.005;
    return text_height(frame, measured, measure, scale, reduction, room_with_rounding) <= room_with_rounding;
}

std::vector<measured_paragraph> measure_frame(const frame_layout& layout, const text_measurer& measure)
{
    std::vector<measured_paragraph> measured;
    measured.reserve(layout.paragraphs.size());
    for (const paragraph_layout& paragraph : layout.paragraphs)
        measured.push_back(measure_paragraph(paragraph, measure));
    return measured;
}

// The scales and reductions PowerPoint tries, in its order, as the frames it shrank show them: it stores no others.
// PowerPoint stops a title at 90 % with no reduction, even where its text overflows there: a rule for a person who
// shortens a long title. A copy's title roughly doubles, so where 90 % is not enough it goes on down the grid below
// 90 % as any frame does, until it fits its box.
const std::vector<autofit_scale>& powerpoint_steps(bool title)
{
    static const std::vector<autofit_scale> body = [] {
        std::vector<autofit_scale> steps{{100000, 0}, {100000, 10000}, {97500, 0}};
        for (int scale = 92500; scale >= 25000; scale -= 7500)
            for (int reduction : {0, 10000, 20000})
                steps.push_back({scale, reduction});
        return steps;
    }();
    static const std::vector<autofit_scale> titles = [] {
        std::vector<autofit_scale> steps{{100000, 0}, {90000, 0}};
        for (const autofit_scale& step : body) {
            if (step.font_scale < 90000)
                steps.push_back(step);
        }
        return steps;
    }();
    return title ? titles : body;
}

// Whether the file's fit says that PowerPoint drew the text inside its frame. A title stored at 90 % says nothing:
// PowerPoint stores that for a title whose text overflows there too.
bool shows_text_fitting(const frame_layout& layout)
{
    if (layout.shown.kind == shown_fit::none)
        return false;
    return !(layout.title && layout.shown.kind == shown_fit::shrunk && layout.shown.scale.font_scale == 90000 &&
             layout.shown.scale.line_reduction == 0);
}

// The height of a frame's first line at full size.
double first_line_height(const std::vector<measured_paragraph>& measured)
{
    if (measured.empty())
        return 0;
    const measured_paragraph& first = measured.front();
    const measured_segment& segment = first.segments.front();
    const double font_height = segment.pieces.empty() ? segment.empty_height : segment.pieces.front().height;
    const spacing& line = first.layout->line_spacing;
    return line.in_points ? line.value : font_height * height_counter::spaced(line.value);
}

// The fit of the text into room points of height.
autofit_scale fit_into(const frame_layout& layout, double room, const text_measurer& measure)
{
    std::vector<measured_paragraph> measured = measure_frame(layout, measure);
    const std::vector<autofit_scale>& steps = powerpoint_steps(layout.title);
    for (const autofit_scale& step : steps) {
        if (fits(layout, room, measured, measure, step.font_scale / 100000.0, step.line_reduction / 100000.0))
            return step;
    }
    return steps.back();
}

} // namespace

double text_height(const frame_layout& layout, const text_measurer& measure)
{
    std::vector<measured_paragraph> measured = measure_frame(layout, measure);
    return text_height(layout, measured, measure, 1, 0, std::numeric_limits<double>::infinity());
}

double widest_line(const frame_layout& layout, const text_measurer& measure)
{
    return widest_overrun(layout, measure_frame(layout, measure), 1) + layout.width;
}

autofit_scale fit_frame(const frame_layout& layout, const text_measurer& measure)
{
    return fit_into(layout, layout.height, measure);
}

autofit_scale fit_copy(const frame_layout& copy, const frame_layout* original, const text_measurer& measure)
{
    double room = copy.height;
    if (original && shows_text_fitting(*original)) {
        // PowerPoint showed the original fitting: where the model finds it too tall, or too wide without wrapping,
        // the model is off by that much, and the copy gets the room the original takes in the model.
        const autofit_scale at = original->shown.kind == shown_fit::shrunk ? original->shown.scale : autofit_scale{};
        const double scale = at.font_scale / 100000.0;
        std::vector<measured_paragraph> measured = measure_frame(*original, measure);
        if (original->shown.kind == shown_fit::grown && original->height < 0.75 * first_line_height(measured))
            return fit_into(copy, room, measure); // a box lower than a line of its text was never grown to it
        const double limit = std::max(copy.height, 1.0) * 100;
        const double needed = text_height(*original, measured, measure, scale, at.line_reduction / 100000.0, limit);
        if (needed > room && needed <= limit)
            room = needed;
        const double overrun = copy.wrap ? 0 : widest_overrun(*original, measured, scale);
        if (overrun > 0 && overrun <= copy.width * 100) {
            frame_layout wider = copy;
            wider.width += overrun;
            return fit_into(wider, room, measure);
        }
    }
    return fit_into(copy, room, measure);
}

frame_fitter fitter_here(text_measurer measure)
{
    return [measure = std::move(measure)](const frame_layout& copy,
                                          const frame_layout* original) -> std::optional<autofit_scale> {
        try {
            return fit_copy(copy, original, measure);
        } catch (...) {
            return std::nullopt;
        }
    };
}

} // namespace velmora::layout
