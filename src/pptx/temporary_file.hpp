#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace velmora::pptx {

// Fills buffer with up to room bytes and gives their count: 0 at the end, -1 when the bytes cannot be read.
using chunk_reader = std::function<long long(char* buffer, size_t room)>;

// Creates or truncates path, writes the bytes next gives to it, piece by piece, and flushes them to the disk, so
// that a copy renamed over an older one after a power cut is whole; gives the system's error on failure. On Windows
// the file is opened so that the guard can delete it while it is being written.
std::error_code write_whole_file(const std::filesystem::path& path, const chunk_reader& next);

// The same for bytes in memory.
inline std::error_code write_whole_file(const std::filesystem::path& path, const std::vector<char>& bytes)
{
    size_t given = 0;
    return write_whole_file(path, [&](char* buffer, size_t room) {
        const size_t count = std::min(room, bytes.size() - given);
        std::copy_n(bytes.data() + given, count, buffer);
        given += count;
        return static_cast<long long>(count);
    });
}

// Whether a file name fits the file system's limit on names in folder.
bool fits_name_limit(const std::filesystem::path& folder, const std::string& utf8_name);

// Gives the file the permission bits; nothing on Windows, whose only bit (read-only) would keep the next run from
// replacing the copy.
std::error_code give_permissions(const std::filesystem::path& file, std::filesystem::perms permissions);

} // namespace velmora::pptx
