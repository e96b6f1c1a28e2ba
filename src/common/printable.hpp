#pragma once

#include <string>

namespace velmora {

// Text from outside (the service, the system, a file's name) made safe for a console line: escape sequences,
// C0 and C1 controls and DEL become "\xNN", so they cannot clear the screen, retitle the window or recolour what
// follows; invisible format characters (bidi controls, zero-width ones) become "\uNNNN", so they cannot reorder
// or hide what the line says. Line feeds and tabs stay unless keep_line_breaks is false, as for a word a user gave,
// which is shown on one line.
std::string printable(const std::string& text, bool keep_line_breaks = true);

} // namespace velmora
