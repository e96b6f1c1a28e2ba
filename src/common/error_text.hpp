#pragma once

#include <string>
#include <system_error>

namespace velmora {

// The operating system's text for an error, in UTF-8 on one line. On Windows the system's own words come through
// FormatMessageW, whatever the ANSI code page; an error it has no text for reads as its number.
std::string error_text(const std::error_code& error);

} // namespace velmora
