#include "temporary_file.hpp"

#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace velmora::pptx {
namespace {

wchar_t guarded_path[32768];

BOOL WINAPI remove_on_console_event(DWORD)
{
    if (guarded_path[0])
        DeleteFileW(guarded_path); // the file was opened with FILE_SHARE_DELETE: it goes when the handle closes
    return FALSE;                  // the next handler, the system's, ends the program
}

std::error_code last_error()
{
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

} // namespace

temporary_file_guard::temporary_file_guard(const std::filesystem::path& temporary)
{
    const std::wstring wide = temporary.wstring();
    if (wide.size() >= sizeof guarded_path / sizeof guarded_path[0])
        return;
    wcscpy(guarded_path, wide.c_str());
    SetConsoleCtrlHandler(remove_on_console_event, TRUE);
}

temporary_file_guard::~temporary_file_guard()
{
    SetConsoleCtrlHandler(remove_on_console_event, FALSE);
    guarded_path[0] = L'\0';
}

std::error_code write_whole_file(const std::filesystem::path& path, const std::vector<char>& bytes)
{
    HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return last_error();
    std::error_code error;
    for (size_t written = 0; !error && written < bytes.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, size_t{1} << 30));
        DWORD done = 0;
        if (!WriteFile(file, bytes.data() + written, chunk, &done, nullptr))
            error = last_error();
        written += done;
    }
    if (!error && !FlushFileBuffers(file))
        error = last_error();
    if (!CloseHandle(file) && !error)
        error = last_error();
    return error;
}

bool fits_name_limit(const std::filesystem::path&, const std::string& utf8_name)
{
    return std::filesystem::u8path(utf8_name).wstring().size() <= 255;
}

std::error_code give_permissions(const std::filesystem::path&, std::filesystem::perms)
{
    return {};
}

} // namespace velmora::pptx
