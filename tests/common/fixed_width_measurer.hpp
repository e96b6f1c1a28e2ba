#pragma once

#include "frame_layout.hpp"

namespace velmora::testing {

// Every character half an em wide, every line 1.2 em high; a line may end after each run of blanks.
inline layout::text_measurer fixed_width_measurer()
{
    layout::text_measurer measure;
    measure.break_points = [](const std::string& text) {
        std::vector<size_t> points;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ' && (i + 1 == text.size() || text[i + 1] != ' '))
                points.push_back(i + 1);
        }
        return points;
    };
    measure.metrics = [](const std::string& text, const layout::font_face& font) {
        double characters = 0;
        for (char c : text)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        return layout::text_metrics{characters * 0.5 * font.size, 1.2 * font.size};
    };
    return measure;
}

} // namespace velmora::testing
