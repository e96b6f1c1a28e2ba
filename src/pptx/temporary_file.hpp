#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace velmora::pptx {

// A file written from its start, that can go back over what it wrote (a zip entry's header is mended after its
// data). open creates or truncates the file; what is written goes to the system a MiB at a time, however small the
// pieces given; finish flushes it to the disk, so that a copy renamed over an older one after a power cut is whole,
// and closes it. Each gives the system's error on failure. On Windows the file is opened so that the guard can
// delete it while it is being written.
class file_writer
{
public:
    file_writer() = default;
    ~file_writer();
    file_writer(const file_writer&) = delete;
    file_writer& operator=(const file_writer&) = delete;

    std::error_code open(const std::filesystem::path& path);
    std::error_code write(const char* data, size_t size);
    std::error_code seek(unsigned long long offset); // from the file's start
    std::error_code finish();
    // Closes the file without flushing it, as a failed save does before it removes the file.
    void abandon();

    unsigned long long position() const { return position_; }
    unsigned long long size() const { return size_; }

private:
    // The system's side, one file per platform: writes all of it, moves to offset, flushes to the disk and closes.
    std::error_code write_through(const char* data, size_t size);
    std::error_code seek_through(unsigned long long offset);
    std::error_code sync_and_close();
    std::error_code flush();

    intptr_t handle_ = -1;
    unsigned long long position_ = 0;
    unsigned long long size_ = 0;
    std::vector<char> pending_;
};

// Creates or truncates path, writes bytes to it and flushes them to the disk.
inline std::error_code write_whole_file(const std::filesystem::path& path, const std::vector<char>& bytes)
{
    file_writer file;
    std::error_code error = file.open(path);
    if (!error)
        error = file.write(bytes.data(), bytes.size());
    if (!error)
        error = file.finish();
    return error;
}

// Renames temporary over target in one step. A read-only file at target is replaced as any other.
std::error_code replace_file(const std::filesystem::path& temporary, const std::filesystem::path& target);

// Why the file at path could not be replaced by a rename now (another program holds it open without sharing its
// deletion, on Windows); no error where nothing stands in the way.
std::error_code check_replaceable(const std::filesystem::path& path);

// Whether a file name fits the file system's limit on names in folder.
bool fits_name_limit(const std::filesystem::path& folder, const std::string& utf8_name);

} // namespace velmora::pptx
