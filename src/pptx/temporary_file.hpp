#pragma once

#include <filesystem>
#include <system_error>
#include <vector>

namespace velmora::pptx {

// While it lives, a request to end the program (SIGTERM, SIGHUP, Ctrl+C; on Windows also closing the console)
// first removes the temporary file, then ends the program as the request asks. Signals the program ignores stay
// ignored. One guard at a time.
class temporary_file_guard
{
public:
    explicit temporary_file_guard(const std::filesystem::path& temporary);
    ~temporary_file_guard();
    temporary_file_guard(const temporary_file_guard&) = delete;
    temporary_file_guard& operator=(const temporary_file_guard&) = delete;
};

// Creates or truncates path and writes bytes to it; gives the system's error on failure. On Windows the file is
// opened so that the guard can delete it while it is being written.
std::error_code write_whole_file(const std::filesystem::path& path, const std::vector<char>& bytes);

} // namespace velmora::pptx
