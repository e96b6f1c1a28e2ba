#include "temporary_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace velmora::pptx {
namespace {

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

std::error_code last_error()
{
    return std::error_code(errno ? errno : EIO, std::generic_category());
}

} // namespace

temporary_file_guard::temporary_file_guard(const std::filesystem::path& temporary)
{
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
}

temporary_file_guard::~temporary_file_guard()
{
    for (size_t i = 0; i < 3; ++i) {
        if (installed[i])
            sigaction(ending_signals[i], &previous_actions[i], nullptr);
        installed[i] = false;
    }
    guarded_path[0] = '\0';
}

std::error_code write_whole_file(const std::filesystem::path& path, const std::vector<char>& bytes)
{
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0)
        return last_error();
    std::error_code error;
    for (size_t written = 0; !error && written < bytes.size();) {
        const ssize_t done = write(file, bytes.data() + written, bytes.size() - written);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            error = last_error();
        else
            written += static_cast<size_t>(done);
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
