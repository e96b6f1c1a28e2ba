#include "temporary_file.hpp"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <unistd.h>
#endif

namespace velmora::pptx {
namespace {

#ifdef _WIN32

wchar_t guarded_path[32768];

BOOL WINAPI remove_on_console_event(DWORD)
{
    if (guarded_path[0])
        DeleteFileW(guarded_path); // the file was opened with FILE_SHARE_DELETE: it goes when the handle closes
    return FALSE;                  // the next handler, the system's, ends the program
}

#else

constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT};
char guarded_path[4096];
struct sigaction previous_actions[3];
bool installed[3];

extern "C" void remove_then_end(int signal_number)
{
    if (guarded_path[0])
        unlink(guarded_path);
    for (size_t i = 0; i < 3; ++i) {
        if (ending_signals[i] == signal_number)
            sigaction(signal_number, &previous_actions[i], nullptr);
    }
    raise(signal_number); // delivered, to the program's former disposition, once this handler returns
}

#endif

} // namespace

temporary_file_guard::temporary_file_guard(const std::filesystem::path& temporary)
{
#ifdef _WIN32
    const std::wstring wide = temporary.wstring();
    if (wide.size() >= sizeof guarded_path / sizeof guarded_path[0])
        return;
    wcscpy(guarded_path, wide.c_str());
    SetConsoleCtrlHandler(remove_on_console_event, TRUE);
#else
    const std::string native = temporary.string();
    if (native.size() >= sizeof guarded_path)
        return;
    std::memcpy(guarded_path, native.c_str(), native.size() + 1);
    for (size_t i = 0; i < 3; ++i) {
        struct sigaction action = {};
        action.sa_handler = remove_then_end;
        sigemptyset(&action.sa_mask);
        sigaction(ending_signals[i], nullptr, &previous_actions[i]);
        installed[i] = previous_actions[i].sa_handler != SIG_IGN;
        if (installed[i])
            sigaction(ending_signals[i], &action, nullptr);
    }
#endif
}

temporary_file_guard::~temporary_file_guard()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(remove_on_console_event, FALSE);
    guarded_path[0] = L'\0';
#else
    for (size_t i = 0; i < 3; ++i) {
        if (installed[i])
            sigaction(ending_signals[i], &previous_actions[i], nullptr);
        installed[i] = false;
    }
    guarded_path[0] = '\0';
#endif
}

std::error_code write_whole_file(const std::filesystem::path& path, const std::vector<char>& bytes)
{
#ifdef _WIN32
    auto last_error = [] { return std::error_code(static_cast<int>(GetLastError()), std::system_category()); };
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
    if (!CloseHandle(file) && !error)
        error = last_error();
    return error;
#else
    auto last_error = [] { return std::error_code(errno ? errno : EIO, std::generic_category()); };
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return last_error();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    out.close();
    return out ? std::error_code() : last_error();
#endif
}

} // namespace velmora::pptx
