#pragma once

#include "frame_layout.hpp"

namespace velmora {

// Qt's text engine as the layout's measurer: line-break opportunities by Unicode's rules, advances from the
// system's fonts (with Qt's fallback for scripts a typeface lacks). Needs a QGuiApplication while it is used.
pptx::text_measurer qt_text_measurer();

} // namespace velmora
