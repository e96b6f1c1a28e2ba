#pragma once

#include <string>
#include <system_error>

namespace velmora {

// The operating system's text for an error, in UTF-8 on one line. On Windows the system's own words come through
// FormatMessageW, whatever the ANSI code page; an error it has no text for reads as its number.
std::string error_text(const std::error_code& error);

// The error a failed file call of the system or the C library has just left: on Windows the system's own code,
// whose words say more than errno's (a file that another program holds is no "permission denied").
std::error_code last_file_error();

// Whether the error says that another program holds the file open (Windows' sharing and lock violations).
bool is_held_by_another_program(const std::error_code& error);

// error_text, and for a file that another program holds, what the user can do about it.
std::string file_error_text(const std::error_code& error);

} // namespace velmora
