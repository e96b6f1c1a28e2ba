/*
 * Carries out the writer's system side with POSIX descriptors, and the rename and name checks
 * beside it. A writer owns one descriptor from open until sync_and_close or abandon, both of which
 * set handle_ back to -1, so the destructor after a finish closes nothing twice.
 */
#include "temporary_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace velmora::pptx {
namespace {

// An errno of 0 becomes EIO, since an error_code holding 0 would read as success.
std::error_code last_error()
{
    return std::error_code(errno ? errno : EIO, std::generic_category());
}

} // namespace

file_writer::~file_writer()
{
    abandon();
}

std::error_code file_writer::open(const std::filesystem::path& path)
{
    // Opening again drops the earlier file's pending bytes unwritten.
    abandon();
    // A new file's mode, from the user's umask, as any program's new file gets.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0)
        return last_error();
    handle_ = file;
    position_ = size_ = 0;
    pending_.clear();
    return {};
}

std::error_code file_writer::write_through(const char* data, size_t size)
{
    for (size_t written = 0; written < size;) {
        const ssize_t done = ::write(static_cast<int>(handle_), data + written, size - written);
        // A signal came before any byte was written, so the same piece is tried again.
        if (done < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as an error, or the loop would never end.
        if (done <= 0)
            return done < 0 ? last_error() : std::error_code(EIO, std::generic_category());
        written += static_cast<size_t>(done);
    }
    return {};
}

std::error_code file_writer::seek_through(unsigned long long offset)
{
    if (lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0)
        return last_error();
    return {};
}

std::error_code file_writer::sync_and_close()
{
    std::error_code error;
    if (fsync(static_cast<int>(handle_)) != 0)
        error = last_error();
    // Closes whether or not fsync worked; a close error is given only when fsync had none.
    if (close(static_cast<int>(handle_)) != 0 && !error)
        error = last_error();
    handle_ = -1;
    return error;
}

void file_writer::abandon()
{
    if (handle_ >= 0)
        close(static_cast<int>(handle_));
    handle_ = -1;
    pending_.clear();
}

std::error_code replace_file(const std::filesystem::path& temporary, const std::filesystem::path& target)
{
    if (std::rename(temporary.c_str(), target.c_str()) != 0)
        return last_error();
    return {};
}

// A rename replaces a file whoever has it open.
std::error_code check_replaceable(const std::filesystem::path&)
{
    return {};
}

bool fits_name_limit(const std::filesystem::path& folder, const std::string& utf8_name)
{
    const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 on failure or where there is no limit, and 255 stands in then. The count
    // is in bytes: a name of 200 two-byte letters is 400 and does not fit 255.
    return utf8_name.size() <= static_cast<size_t>(limit > 0 ? limit : 255);
}

} // namespace velmora::pptx
