/*
 * Carries out the writer's system side with Win32 handles, and the replacing rename and its checks
 * beside it. The handle is kept as an integer in handle_, where -1 is the same value as
 * INVALID_HANDLE_VALUE and means nothing is open. Failures are read from the thread's last error
 * at once, because a later system call may overwrite it.
 */
#include "temporary_file.hpp"

#include <windows.h>

#include <algorithm>

namespace velmora::pptx {
namespace {

std::error_code last_error()
{
    return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

HANDLE handle_of(intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

file_writer::~file_writer()
{
    abandon();
}

std::error_code file_writer::open(const std::filesystem::path& path)
{
    abandon();
    HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return last_error();
    handle_ = reinterpret_cast<intptr_t>(file);
    position_ = size_ = 0;
    pending_.clear();
    return {};
}

std::error_code file_writer::write_through(const char* data, size_t size)
{
    for (size_t written = 0; written < size;) {
        // WriteFile takes a 32-bit length, so a larger buffer goes in pieces of at most 1 GiB: 2.5
        // GiB takes at least three calls.
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(size - written, 1u << 30));
        DWORD done = 0;
        if (!WriteFile(handle_of(handle_), data + written, piece, &done, nullptr))
            return last_error();
        // Success with no bytes written would otherwise repeat forever.
        if (done == 0)
            return std::error_code(ERROR_WRITE_FAULT, std::system_category());
        written += done;
    }
    return {};
}

std::error_code file_writer::seek_through(unsigned long long offset)
{
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(handle_of(handle_), to, nullptr, FILE_BEGIN))
        return last_error();
    return {};
}

std::error_code file_writer::sync_and_close()
{
    std::error_code error;
    // Flushing needs the handle still open, so it comes before the close, which happens even if
    // the flush fails.
    if (!FlushFileBuffers(handle_of(handle_)))
        error = last_error();
    if (!CloseHandle(handle_of(handle_)) && !error)
        error = last_error();
    handle_ = -1;
    return error;
}

void file_writer::abandon()
{
    if (handle_ != -1)
        CloseHandle(handle_of(handle_));
    handle_ = -1;
    pending_.clear();
}

std::error_code replace_file(const std::filesystem::path& temporary, const std::filesystem::path& target)
{
    // Write-through makes the call return only after the move has reached the disk.
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (MoveFileExW(temporary.wstring().c_str(), target.wstring().c_str(), flags))
        return {};
    std::error_code error = last_error();
    // Windows refuses to replace a read-only file: the older copy loses that bit first, and keeps it if the
    // rename still fails.
    const DWORD attributes = GetFileAttributesW(target.wstring().c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set and would pass for read-only, so a target that
    // cannot be queried is ruled out before the bit is tested.
    if (error.value() != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & FILE_ATTRIBUTE_READONLY))
        return error;
    // If the bit cannot be cleared, the caller gets the first rename's error, not this call's.
    if (!SetFileAttributesW(target.wstring().c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
        return error;
    if (MoveFileExW(temporary.wstring().c_str(), target.wstring().c_str(), flags))
        return {};
    // Taken before the attributes are put back, as that call may change the last error.
    error = last_error();
    SetFileAttributesW(target.wstring().c_str(), attributes);
    return error;
}

std::error_code check_replaceable(const std::filesystem::path& path)
{
    // The access a replacing rename needs, with every sharing granted: only a program that shares no deletion (an
    // open presentation in PowerPoint) refuses it.
    HANDLE file = CreateFileW(path.wstring().c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Other refusals (a read-only file, which the save replaces as any other) are the save's to find.
        if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
            return std::error_code(static_cast<int>(code), std::system_category());
        // A path with no file yet also ends here, as nothing stands in the rename's way.
        return {};
    }
    // The handle was only a probe; left open, it would stay in use after the check.
    CloseHandle(file);
    return {};
}

bool fits_name_limit(const std::filesystem::path&, const std::string& utf8_name)
{
    // The limit counts UTF-16 units, not bytes: 200 letters of two UTF-8 bytes each are 200 units
    // and fit, while a character outside the basic plane counts as two.
    return std::filesystem::u8path(utf8_name).wstring().size() <= 255;
}

} // namespace velmora::pptx
