#pragma once

#include <string>

namespace velmora {

// Whether a byte continues a UTF-8 sequence rather than starting a character.
inline bool is_continuation_byte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

#ifdef _WIN32
// Windows speaks UTF-16; the program keeps every text in UTF-8.
std::wstring utf8_to_wide(const std::string& utf8);
std::string wide_to_utf8(const wchar_t* wide, size_t length);
std::string wide_to_utf8(const wchar_t* nul_terminated);
#endif

} // namespace velmora
