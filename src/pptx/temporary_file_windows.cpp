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
