#include "temporary_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora::pptx {
namespace {

std::error_code last_error()
{
    return std::error_code(errno ? errno : EIO, std::generic_category());
}

} // namespace

std::error_code write_whole_file(const std::filesystem::path& path, const chunk_reader& next)
{
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0)
        return last_error();
    std::error_code error;
    std::vector<char> buffer(256 * 1024);
    while (!error) {
        const long long got = next(buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got < 0)
            error = std::error_code(EIO, std::generic_category());
        for (size_t written = 0; !error && written < static_cast<size_t>(got);) {
            const ssize_t done = write(file, buffer.data() + written, static_cast<size_t>(got) - written);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                error = last_error();
            else
                written += static_cast<size_t>(done);
        }
    }
    if (!error && fsync(file) != 0)
        error = last_error();
    if (close(file) != 0 && !error)
        error = last_error();
    return error;
}

bool fits_name_limit(const std::filesystem::path& folder, const std::string& utf8_name)
{
    const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    return utf8_name.size() <= static_cast<size_t>(limit > 0 ? limit : 255);
}

std::error_code give_permissions(const std::filesystem::path& file, std::filesystem::perms permissions)
{
    std::error_code error;
    if (permissions != std::filesystem::perms::unknown)
        std::filesystem::permissions(file, permissions & std::filesystem::perms::mask,
                                     std::filesystem::perm_options::replace, error);
    return error;
}

} // namespace velmora::pptx
