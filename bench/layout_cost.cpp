// The layout's own cost: every top-level text frame of a deck laid out and fitted with Qt's text engine, as the
// job does after a frame's runs are annotated.
//   layout_cost DECK.pptx
#include "frame_layout.hpp"
#include "text_engine.hpp"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: layout_cost DECK.pptx\n");
        return 2;
    }
    // Must come before QGuiApplication, which picks its platform plugin while it is constructed. A
    // platform set by the caller is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A count of 1 shows Qt only the program's name, not the deck's path. Qt keeps a reference to
    // this variable, so it has to outlive the application.
    int qt_argc = 1;
    QGuiApplication application(qt_argc, argv);
    using namespace velmora::pptx;
    using namespace velmora::layout;
    presentation deck = load_presentation(argv[1]);
    const text_measurer measure = velmora::qt_text_measurer();
    long frames = 0;
    long scaled = 0;
    std::chrono::steady_clock::duration describing{};
    std::chrono::steady_clock::duration fitting{};
    for (const auto& s : slides(deck)) {
        for (const auto& shape : top_level_shapes(s)) {
            if (const auto frame = shape_text_frame(shape)) {
                const auto start = std::chrono::steady_clock::now();
                const auto layout = describe_frame(*frame);
                const auto described = std::chrono::steady_clock::now();
                // Added even when describe_frame gives no layout, while only frames with a layout
                // are counted, so the time spent on the others is spread over the counted ones.
                describing += described - start;
                if (layout) {
                    ++frames;
                    // 100000 is full size; anything below it counts as scaled.
                    scaled += fit_frame(*layout, measure).font_scale < 100000 ? 1 : 0;
                    fitting += std::chrono::steady_clock::now() - described;
                }
            }
        }
    }
    // Copies the count, so it must stay after the loop. 3 ms over 200 frames gives 15.0, and a
    // deck without frames gives 0.0 instead of a division by zero.
    const auto micros = [frames](std::chrono::steady_clock::duration spent) {
        return frames ? std::chrono::duration<double, std::micro>(spent).count() / static_cast<double>(frames) : 0.0;
    };
    std::printf("layout: %ld frames (%ld scaled): %.1f us per frame (reading its properties %.1f, measuring and "
                "fitting %.1f)\n",
                frames, scaled, micros(describing + fitting), micros(describing), micros(fitting));
    return 0;
}
