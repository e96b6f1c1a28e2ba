#pragma once

#include "frame_layout.hpp"
#include "sentence.hpp"

#include <string>

namespace velmora {

// Qt's text engine as the layout's measurer: line-break opportunities by Unicode's rules, advances from the
// system's fonts (with Qt's fallback for scripts a typeface lacks). A face the system lacks is measured in a
// stand-in, its widths scaled by the face's width factor (scripts/width-factors.py) unless with_width_factors is
// false, as that script needs. Needs a QGuiApplication while it is used.
layout::text_measurer qt_text_measurer(bool with_width_factors = true);

// Whether the system has a font to measure with: without one every advance would be a guess, and the frames get a
// bare shrink-on-overflow instead. Needs a QGuiApplication.
bool has_usable_font();

// What a user is told then. Inline: each program says it through its own message catalogue.
inline std::string no_usable_font_message()
{
    return sentence(VELMORA_TR("app", "no usable font was found: the text of each frame is not fitted to its shape "
                                      "(install a font, or check FONTCONFIG_FILE)"));
}

} // namespace velmora
