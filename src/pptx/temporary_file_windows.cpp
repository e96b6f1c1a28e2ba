#include "temporary_file.hpp"

#include <windows.h>

#include <algorithm>
#include <cwchar>

namespace velmora::pptx {
namespace {

std::error_code last_error()
{
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

} // namespace

std::error_code write_whole_file(const std::filesystem::path& path, const chunk_reader& next)
{
    HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return last_error();
    std::error_code error;
    std::vector<char> buffer(256 * 1024);
    while (!error) {
        const long long got = next(buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got < 0) {
            error = std::error_code(ERROR_READ_FAULT, std::system_category());
            break;
        }
        DWORD done = 0;
        if (!WriteFile(file, buffer.data(), static_cast<DWORD>(got), &done, nullptr))
            error = last_error();
        else if (done != static_cast<DWORD>(got))
            error = std::error_code(ERROR_WRITE_FAULT, std::system_category());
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
