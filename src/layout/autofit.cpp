// The fit of a frame's text: every word is measured once at full size; trying a scale then costs arithmetic.
#include "frame_layout.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::layout {

using namespace pptx;
namespace {

// A piece of text between two line-break opportunities, at full size.
struct measured_word
{
    double width = 0;   // with its trailing blanks
    double visible = 0; // without them: blanks at a line's end take no room
    double size = 0;    // its largest font size
};

// The text between two line breaks of a paragraph.
struct measured_segment
{
    std::vector<measured_word> words;
    double empty_size = 0; // the size of a line without words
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

measured_segment measure_segment(const std::vector<const text_span*>& spans, double empty_size,
                                 const text_measurer& measure)
{
    measured_segment segment;
    segment.empty_size = empty_size;
    std::string text;
    std::vector<size_t> starts;
    for (const text_span* span : spans) {
        starts.push_back(text.size());
        text += span->text;
    }
    if (text.empty())
        return segment;
    std::vector<size_t> cuts = measure.break_points(text);
    cuts.push_back(text.size());
    std::sort(cuts.begin(), cuts.end());
    // The advance of text[from, to), each part in its span's font.
    const auto advance = [&](size_t from, size_t to, double* largest) {
        double width = 0;
        for (size_t i = 0; i < spans.size(); ++i) {
            const size_t start = std::max(from, starts[i]);
            const size_t end = std::min(to, starts[i] + spans[i]->text.size());
            if (start >= end)
                continue;
            width += measure.advance(text.substr(start, end - start), spans[i]->font);
            if (largest)
                *largest = std::max(*largest, spans[i]->font.size);
        }
        return width;
    };
    size_t from = 0;
    for (size_t cut : cuts) {
        if (cut <= from || cut > text.size())
            continue;
        measured_word word;
        word.width = advance(from, cut, &word.size);
        size_t visible_end = cut;
        while (visible_end > from && is_blank_byte(text[visible_end - 1]))
            --visible_end;
        word.visible = visible_end == cut ? word.width : word.width - advance(visible_end, cut, nullptr);
        segment.words.push_back(word);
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
            paragraph.segments.push_back(measure_segment(pending, span.font.size, measure));
            pending.clear();
        } else if (!span.text.empty()) {
            pending.push_back(&span);
        }
    }
    paragraph.segments.push_back(measure_segment(pending, layout.end_font.size, measure));
    if (!layout.bullet.empty())
        paragraph.bullet_width = measure.advance(layout.bullet + " ", layout.bullet_font);
    return paragraph;
}

double spacing_height(const spacing& space, double size, double scale, double reduction)
{
    if (space.in_points)
        return space.value;
    return std::max(0.0, space.value - reduction) * 1.2 * size * scale;
}

// Whether the text fits the frame with its font sizes times scale and its line spacing less reduction.
bool fits(const frame_layout& frame, const std::vector<measured_paragraph>& measured, double scale, double reduction)
{
    double height = 0;
    for (size_t p = 0; p < measured.size(); ++p) {
        const paragraph_layout& layout = *measured[p].layout;
        const double bullet = measured[p].bullet_width * scale;
        const double first_start = layout.bullet.empty()
                                       ? layout.margin + layout.indent
                                       : std::max(layout.margin, layout.margin + layout.indent + bullet);
        std::vector<double> line_sizes;
        bool first_line = true;
        for (const measured_segment& segment : measured[p].segments) {
            if (segment.words.empty()) {
                line_sizes.push_back(segment.empty_size);
                first_line = false;
                continue;
            }
            double room = frame.width - (first_line ? first_start : layout.margin);
            double x = 0;
            double size = 0;
            for (const measured_word& word : segment.words) {
                const double width = word.width * scale;
                const double visible = word.visible * scale;
                if (frame.wrap && x > 0 && x + visible > room) {
                    line_sizes.push_back(size);
                    room = frame.width - layout.margin;
                    x = 0;
                    size = 0;
                }
                if (frame.wrap && x == 0 && visible > room && room > 0) {
                    // A word longer than the line breaks between its characters.
                    const double whole_lines = std::ceil(visible / room) - 1;
                    line_sizes.insert(line_sizes.end(), static_cast<size_t>(whole_lines), word.size);
                    room = frame.width - layout.margin;
                    x = visible - whole_lines * room + (width - visible);
                } else {
                    if (!frame.wrap && x + visible > room)
                        return false;
                    x += width;
                }
                size = std::max(size, word.size);
            }
            line_sizes.push_back(size);
            first_line = false;
        }
        for (double size : line_sizes)
            height += spacing_height(layout.line_spacing, size, scale, reduction);
        if (p > 0)
            height += spacing_height(layout.before, line_sizes.front(), scale, 0);
        if (p + 1 < measured.size())
            height += spacing_height(layout.after, line_sizes.back(), scale, 0);
        if (height > frame.height)
            return false;
    }
    return height <= frame.height;
}

} // namespace

autofit_scale fit_frame(const frame_layout& layout, const text_measurer& measure)
{
    std::vector<measured_paragraph> measured;
    measured.reserve(layout.paragraphs.size());
    for (const paragraph_layout& paragraph : layout.paragraphs)
        measured.push_back(measure_paragraph(paragraph, measure));
    // At one scale, less line spacing never needs more room: the largest scale that fits at all is the largest
    // that fits with the most reduction, and then the least reduction that suffices is taken.
    for (int scale = 100000; scale >= 25000; scale -= 2500) {
        if (!fits(layout, measured, scale / 100000.0, 0.2))
            continue;
        for (int reduction : {0, 10000})
            if (fits(layout, measured, scale / 100000.0, reduction / 100000.0))
                return {scale, reduction};
        return {scale, 20000};
    }
    return {25000, 20000};
}

} // namespace velmora::layout
