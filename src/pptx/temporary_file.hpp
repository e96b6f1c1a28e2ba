#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace velmora::pptx {

// Creates or truncates path, writes bytes to it and flushes them to the disk, so that a copy renamed over an older
// one after a power cut is whole; gives the system's error on failure. On Windows the file is opened so that the
// guard can delete it while it is being written.
std::error_code write_whole_file(const std::filesystem::path& path, const std::vector<char>& bytes);

// Whether a file name fits the file system's limit on names in folder.
bool fits_name_limit(const std::filesystem::path& folder, const std::string& utf8_name);

// Gives the file the permission bits; nothing on Windows, whose only bit (read-only) would keep the next run from
// replacing the copy.
std::error_code give_permissions(const std::filesystem::path& file, std::filesystem::perms permissions);

} // namespace velmora::pptx
