#pragma once

#include <string>

namespace velmora {

// Windows speaks UTF-16; the program keeps every text in UTF-8. For the Windows files alone.
std::wstring utf8_to_wide(const std::string& utf8);
std::string wide_to_utf8(const wchar_t* wide, size_t length);
std::string wide_to_utf8(const wchar_t* nul_terminated);

} // namespace velmora
