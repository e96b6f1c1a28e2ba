#include "error_text.hpp"
#include "sentence.hpp"
#include "wide_text.hpp"

#include <windows.h>

namespace velmora {

std::string error_text(const std::error_code& error)
{
    // Errors of the C library (errno) have plain English texts; the system's own go through FormatMessageW.
    if (error.category() != std::system_category())
        return error.message();
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(error.value()), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string utf8 = length > 0 ? wide_to_utf8(text, length) : std::string();
    if (text)
        LocalFree(text);
    // The system ends its texts with "\r\n": the program's lines end as its other lines do.
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' '))
        utf8.pop_back();
    return utf8.empty() ? sentence(VELMORA_TR("common", "system error %1"), {std::to_string(error.value())}) : utf8;
}

std::error_code last_file_error()
{
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

bool is_held_by_another_program(const std::error_code& error)
{
    if (error.category() != std::system_category())
        return false;
    const auto code = static_cast<DWORD>(error.value());
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_USER_MAPPED_FILE;
}

} // namespace velmora
