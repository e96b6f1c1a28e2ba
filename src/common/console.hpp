#pragma once

namespace velmora {

// Makes the standard output and error streams carry the program's UTF-8 lines as they are written. On Windows a
// console gets them through WriteConsoleW, so the Chinese lines read right whatever its code page, and a pipe or
// file gets the very bytes, "\r" and "\n" untranslated. Elsewhere the streams already do. Call once, first thing.
void use_utf8_console();

} // namespace velmora
