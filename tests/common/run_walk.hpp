#pragma once

#include "presentation.hpp"

#include <functional>
#include <string>
#include <vector>

namespace velmora::testing {

// Walks what a job visits: every frame of every top-level shape of every slide, in order. Calls on_run for each
// run of a frame, then after_frame (when given) for the frame.
inline void for_each_run(const pptx::presentation& deck, const std::function<void(const pptx::run&)>& on_run,
                         const std::function<void(const pptx::text_frame&)>& after_frame = nullptr)
{
    for (const auto& s : pptx::slides(deck)) {
        for (const auto& shape : pptx::top_level_shapes(s)) {
            for (const auto& frame : pptx::frames_of(shape)) {
                for (auto paragraph : pptx::paragraphs(frame)) {
                    for (const auto& r : pptx::runs(frame, paragraph))
                        on_run(r);
                }
                if (after_frame)
                    after_frame(frame);
            }
        }
    }
}

// The text of every run a job visits, in order.
inline std::vector<std::string> run_texts(const pptx::presentation& deck)
{
    std::vector<std::string> texts;
    for_each_run(deck, [&texts](const pptx::run& r) { texts.push_back(pptx::run_text(r)); });
    return texts;
}

} // namespace velmora::testing
