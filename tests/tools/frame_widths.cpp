// The widths behind scripts/width-factors.py. For each frame PowerPoint grew to its text without wrapping
// (a:spAutoFit with wrap="none": the box is exactly as wide as the text's widest line) whose text is Latin in one
// typeface: the typeface, whether it is bold, the text rectangle's width and the widest line as the text engine
// measures it at full size in the face's stand-in, with no width factor, in points, tab-separated.
//   frame_widths DECK.pptx...
#include "frame_layout.hpp"
#include "text_engine.hpp"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

namespace {

using namespace velmora;

// The typeface and weight every span of the frame is set in, when there is one and all its text is Latin.
bool one_latin_face(const layout::frame_layout& frame, std::string& face, bool& bold)
{
    bool found = false;
    for (const layout::paragraph_layout& paragraph : frame.paragraphs) {
        for (const layout::text_span& span : paragraph.spans) {
            if (span.text == "\n" || span.text.empty())
                continue;
            for (const char c : span.text) {
                // Letters of Latin scripts reach U+024F: two UTF-8 bytes starting at most 0xC9.
                if (static_cast<unsigned char>(c) >= 0xCA)
                    return false;
            }
            if (!found) {
                face = span.font.family;
                bold = span.font.bold;
                found = true;
            } else if (face != span.font.family.str() || bold != span.font.bold) {
                return false;
            }
        }
    }
    return found && !face.empty();
}

} // namespace

// With --heights, for each frame PowerPoint grew to its text with wrapping, all of whose paragraphs share one line
// spacing given as a share, nothing between them: that share, the text rectangle's height, the model's height of
// the text at single spacing and the height of its first line, tab-separated.
void print_heights(const layout::frame_layout& frame, const layout::text_measurer& measure)
{
    if (!frame.wrap || frame.shown.kind != layout::shown_fit::grown || frame.paragraphs.empty())
        return;
    const layout::spacing line = frame.paragraphs.front().line_spacing;
    layout::frame_layout single = frame;
    for (layout::paragraph_layout& paragraph : single.paragraphs) {
        if (paragraph.line_spacing.in_points || paragraph.line_spacing.value != line.value ||
            paragraph.before.value != 0 || paragraph.after.value != 0)
            return;
        paragraph.line_spacing.value = 1;
    }
    layout::frame_layout first = single;
    first.paragraphs.resize(1);
    first.paragraphs[0].spans.resize(std::min<size_t>(1, first.paragraphs[0].spans.size()));
    if (!first.paragraphs[0].spans.empty())
        first.paragraphs[0].spans[0].text = "x";
    const layout::font_face& font =
        frame.paragraphs[0].spans.empty() ? frame.paragraphs[0].end_font : frame.paragraphs[0].spans[0].font;
    std::printf("%.3f\t%.3f\t%.3f\t%.3f\t%s\t%.1f\n", line.value, frame.height, layout::text_height(single, measure),
                layout::text_height(first, measure), font.family.str().c_str(), font.size);
}

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const bool heights = argc > 1 && std::string(argv[1]) == "--heights";
    if (argc < 2 + (heights ? 1 : 0)) {
        std::fprintf(stderr, "usage: frame_widths [--heights] DECK.pptx...\n");
        return 2;
    }
    const layout::text_measurer measure = qt_text_measurer(false);
    for (int i = heights ? 2 : 1; i < argc; ++i) {
        try {
            const pptx::presentation deck = pptx::load_presentation(argv[i]);
            for (const auto& slide : pptx::slides(deck)) {
                for (const auto& shape : pptx::top_level_shapes(slide)) {
                    const auto frame = pptx::shape_text_frame(shape);
                    const auto layout = frame ? layout::describe_frame(*frame) : std::nullopt;
                    if (heights && layout) {
                        print_heights(*layout, measure);
                        continue;
                    }
                    std::string face;
                    bool bold = false;
                    if (!layout || layout->wrap || layout->shown.kind != layout::shown_fit::grown ||
                        !one_latin_face(*layout, face, bold))
                        continue;
                    std::printf("%s\t%d\t%.3f\t%.3f\n", face.c_str(), bold ? 1 : 0, layout->width,
                                layout::widest_line(*layout, measure));
                }
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "frame_widths: %s: %s\n", argv[i], error.what());
        }
    }
    return 0;
}
