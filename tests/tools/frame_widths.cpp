// The widths behind scripts/width-factors.py. For each frame PowerPoint grew to its text without wrapping
// (a:spAutoFit with wrap="none": the box is exactly as wide as the text's widest line) whose text is Latin in one
// typeface: the typeface, whether it is bold, the text rectangle's width and the widest line as the text engine
// measures it at full size in the face's stand-in, with no width factor, in points, tab-separated.
//   frame_widths DECK.pptx...
#include "frame_layout.hpp"
#include "text_engine.hpp"

#include <QGuiApplication>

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

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: frame_widths DECK.pptx...\n");
        return 2;
    }
    const layout::text_measurer measure = qt_text_measurer(false);
    for (int i = 1; i < argc; ++i) {
        try {
            const pptx::presentation deck = pptx::load_presentation(argv[i]);
            for (const auto& slide : pptx::slides(deck)) {
                for (const auto& shape : pptx::top_level_shapes(slide)) {
                    const auto frame = pptx::shape_text_frame(shape);
                    const auto layout = frame ? layout::describe_frame(*frame) : std::nullopt;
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
