// libFuzzer target: loading any bytes as a presentation must refuse cleanly or give a walkable deck whose frames
// can be laid out and fitted.
#include "fixed_width_measurer.hpp"
#include "frame_layout.hpp"
#include "presentation.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/velmora-fuzz-" + std::to_string(getpid()) + ".pptx";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    try {
        velmora::pptx::presentation deck = velmora::pptx::load_presentation(path);
        for (const auto& s : velmora::pptx::slides(deck)) {
            for (const auto& shape : velmora::pptx::top_level_shapes(s)) {
                for (const auto& frame : velmora::pptx::frames_of(shape)) {
                    for (auto paragraph : velmora::pptx::paragraphs(frame)) {
                        for (const auto& r : velmora::pptx::runs(frame, paragraph))
                            velmora::pptx::set_run_text(r, velmora::pptx::run_text(r) + "(x)");
                    }
                    // The layout is read from the slide, its layout, master, theme and presentation.xml.
                    std::optional<velmora::pptx::autofit_scale> scale;
                    if (const auto layout = velmora::layout::describe_frame(frame))
                        scale = velmora::layout::fit_frame(*layout, velmora::testing::fixed_width_measurer());
                    velmora::pptx::set_shrink_on_overflow(frame, scale);
                }
            }
        }
        velmora::pptx::save_presentation(deck, path + ".out.pptx");
        velmora::pptx::load_presentation(path + ".out.pptx");
    } catch (const velmora::pptx::pptx_error&) {
    }
    return 0;
}
