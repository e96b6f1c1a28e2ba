#pragma once

#include <filesystem>

namespace velmora {

// While it lives, a request to end the program (SIGTERM, SIGHUP, Ctrl+C; on Windows also closing the console)
// first removes the file, then ends the program as the request asks. Signals the program ignores stay ignored.
// Guards nest: up to eight files are guarded at once.
class temporary_file_guard
{
public:
    explicit temporary_file_guard(const std::filesystem::path& temporary);
    ~temporary_file_guard();
    temporary_file_guard(const temporary_file_guard&) = delete;
    temporary_file_guard& operator=(const temporary_file_guard&) = delete;

private:
    int slot_ = -1;
};

#ifndef _WIN32
// While it lives, a request to end the program is held back, so that the holder can clean up what a signal
// handler cannot (a folder tree): a watched child's process group is killed at once, ending_requested() turns
// true, and the guard's destructor, after the holder's cleanup, removes the guarded files and ends the program
// as the request asked. One at a time.
class ending_held_back
{
public:
    ending_held_back();
    ~ending_held_back();
    ending_held_back(const ending_held_back&) = delete;
    ending_held_back& operator=(const ending_held_back&) = delete;

    // The process group to kill at a request; 0 for none.
    void watch_child(int process_group);
};

// Whether a request to end the program came while it was held back.
bool ending_requested();
#endif

} // namespace velmora
