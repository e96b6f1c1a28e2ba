/*
 * Converts between UTF-8 and UTF-16 in two calls each way: the first, given no buffer, returns the
 * size, and the second fills a string of that size.
 */
#include "wide_text.hpp"

#include <windows.h>

#include <cwchar>

namespace velmora {

std::wstring utf8_to_wide(const std::string& utf8)
{
    // Windows treats a length of 0 as an error, so empty text returns early.
    if (utf8.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string wide_to_utf8(const wchar_t* wide, size_t length)
{
    if (length == 0)
        return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

std::string wide_to_utf8(const wchar_t* nul_terminated)
{
    // The count leaves the terminator out, so the result does not hold it.
    return wide_to_utf8(nul_terminated, std::wcslen(nul_terminated));
}

} // namespace velmora
