// Systems without COM: PowerPoint is absent, and LibreOffice converts legacy presentations where installed.
#include "ending_guard.hpp"
#include "powerpoint.hpp"
#include "sentence.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

// posix_spawnp takes the environment as an argument; passing ours lets the child inherit it.
extern char** environ;

namespace velmora::powerpoint {
namespace {

namespace fs = std::filesystem;

// exit_code stays -1 when the program was ended by a signal, as after a timeout.
struct process_result
{
    bool timed_out = false;
    int exit_code = -1;
    std::string output;
};

// Closes a descriptor on the way out, by exception too; -1 marks one that is already closed.
struct fd_closer
{
    int fd;
    ~fd_closer()
    {
        if (fd >= 0)
            close(fd);
    }
};

// Runs a program (no shell: the path cannot change what runs) and collects its output within the time limit.
// A request to end the program, held back by the caller, ends the program's process group at once.
process_result run_program(const std::vector<std::string>& arguments, std::chrono::seconds time_limit,
                           ending_held_back& ending)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        throw powerpoint_error(
            sentence(VELMORA_TR("powerpoint", "convert: cannot start LibreOffice: %1"), {std::strerror(errno)}));
    fd_closer read_end{pipe_ends[0]};
    fd_closer write_end{pipe_ends[1]};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output and error text go into the same pipe, so messages arrive together in the order they
    // were written.
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    // Standard input is empty, so the program cannot sit waiting for something typed at our
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child leads a process group of its own, numbered like the child. Killing the negative
    // number then reaches helper processes it started, and not us.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The list must end with a null pointer. The entries point into the caller's strings, which
    // outlive the call.
    argv.push_back(nullptr);
    pid_t child = 0;
    // The error number is the return value here, not errno, hence strerror(spawned) below.
    int spawned = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        throw powerpoint_error(
            sentence(VELMORA_TR("powerpoint", "convert: cannot start LibreOffice: %1"), {std::strerror(spawned)}));
    // While we kept a write end open ourselves, read would never report the end of the output. The
    // -1 stops the destructor from closing the number again, when it might belong to another file.
    close(write_end.fd);
    write_end.fd = -1;
    ending.watch_child(child);
    if (ending_requested())
        kill(-child, SIGKILL); // the request came before the child could be watched

    process_result result;
    // Measured on the steady clock, so setting the system time neither shortens nor stretches the
    // limit.
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    while (!ending_requested()) {
        // Worked out anew in each round, so a program that keeps printing does not extend its
        // time.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            kill(-child, SIGKILL);
            break;
        }
        pollfd watch{read_end.fd, POLLIN, 0};
        // Zero is a timeout and a negative value is usually a signal. Either way the loop head
        // looks for a request to end, and the deadline is tested again.
        if (poll(&watch, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        ssize_t got = read(read_end.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the last write end is closed, normally because the program and its helpers
        // have finished.
        if (got <= 0)
            break;
        result.output.append(buffer, static_cast<size_t>(got));
    }
    int status = 0;
    // Collects the child after a kill as well, so no zombie is left; a signal that interrupts the
    // wait just repeats it.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Once collected, the number may be given to a new process, so it must no longer be watched.
    ending.watch_child(0);
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    return result;
}

// Returns the first match in PATH order, or an empty string when there is none.
std::string find_on_path(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // With <= an empty last entry is still tried: for "/a:" the second round starts at 3, the
    // length, and takes an empty folder, which means the current one. The next start, 4, ends the
    // loop.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        fs::path candidate = fs::path(folders.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return {};
}

// LibreOffice's own error text, less the warnings it prints on every start and trailing line ends.
std::string trimmed(std::string text)
{
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        // Searching backwards from position 0 tests just the start of the line. From "Warning: x",
        // an empty line and "Error: y" only "Error: y" remains; several kept lines are joined by
        // spaces.
        if (line.rfind("Warning:", 0) != 0 && !line.empty())
            kept += (kept.empty() ? "" : " ") + line;
        start = end + 1;
    }
    text = kept;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// A private working folder that disappears with its contents when the object goes, whichever way
// the conversion ends.
struct temporary_folder
{
    fs::path path;
    temporary_folder()
    {
        std::string pattern = (fs::temp_directory_path() / "velmora-convert-XXXXXX").string();
        // Replaces the X characters in the string itself, so pattern holds the real name
        // afterwards.
        if (!mkdtemp(pattern.data()))
            throw powerpoint_error(sentence(VELMORA_TR("powerpoint", "convert: cannot create a temporary folder: %1"),
                                            {std::strerror(errno)}));
        path = pattern;
    }
    ~temporary_folder()
    {
        // The error is dropped because a destructor must not throw, perhaps in the middle of
        // another exception.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

} // namespace

// Sets obtain alone; the other members are empty functions and throw if called. Both users of the
// table call obtain first, so its message is what convert_with_powerpoint passes on, while
// check_powerpoint turns it into false.
automation system_automation()
{
    automation none;
    none.obtain = [](const std::string& prog_id) -> object {
        throw powerpoint_error(
            sentence(VELMORA_TR("powerpoint", "obtain %1: PowerPoint automation exists on Windows only"), {prog_id}));
    };
    return none;
}

bool has_com()
{
    return false;
}

// Works in a temporary folder and puts only the finished result beside the legacy file. The checks
// that need no folder come first.
conversion convert_with_libreoffice(const std::string& legacy_path, std::chrono::seconds time_limit)
{
    const std::string soffice = find_on_path("soffice");
    if (soffice.empty())
        throw powerpoint_error(sentence(VELMORA_TR("powerpoint", "convert \"%1\": legacy presentations need Microsoft "
                                                                 "PowerPoint on Windows or LibreOffice (soffice) "
                                                                 "installed"),
                                        {legacy_path}));
    std::error_code error;
    if (!fs::is_regular_file(fs::u8path(legacy_path), error))
        throw powerpoint_error(
            sentence(VELMORA_TR("powerpoint", "convert \"%1\": the file does not exist"), {legacy_path}));

    // A request to end the program waits until LibreOffice is ended and its folder is gone: the guard, made
    // first, goes last and then ends the program.
    ending_held_back ending;
    temporary_folder work;
    // The legacy file is copied under a plain name: LibreOffice names its output after its input.
    const fs::path input = work.path / "in" / "presentation.ppt";
    fs::create_directories(input.parent_path());
    fs::copy_file(fs::u8path(legacy_path), input, error);
    if (error)
        throw powerpoint_error(sentence(VELMORA_TR("powerpoint", "convert \"%1\": cannot read the file: %2"),
                                        {legacy_path, error.message()}));
    const fs::path output_folder = work.path / "out";
    // The profile folder of its own keeps this run apart from a LibreOffice the user has open,
    // which could otherwise take over the request. It lies in the work folder and is removed with
    // it.
    process_result run =
        run_program({soffice, "-env:UserInstallation=file://" + (work.path / "profile").string(), "--headless",
                     "--norestore", "--convert-to", "pptx", "--outdir", output_folder.string(), input.string()},
                    time_limit, ending);
    // Tested before the result is looked at: a killed run leaves no output, and would otherwise be
    // reported as a damaged file.
    if (ending_requested())
        throw powerpoint_error(
            sentence(VELMORA_TR("powerpoint", "convert \"%1\": the program was asked to end"), {legacy_path}));
    const fs::path produced = output_folder / "presentation.pptx";
    if (run.timed_out)
        throw powerpoint_error(
            sentence(VELMORA_TR("powerpoint", "convert \"%1\": LibreOffice did not finish within %2 s"),
                     {legacy_path, std::to_string(time_limit.count())}));
    // Success is judged by a non-empty output file, not by the exit code.
    if (!fs::is_regular_file(produced, error) || fs::file_size(produced, error) == 0)
        throw powerpoint_error(
            sentence(VELMORA_TR("powerpoint", "convert \"%1\": LibreOffice could not convert it "
                                              "(damaged, password-protected or not a presentation): "
                                              "%2"),
                     {legacy_path, trimmed(run.output).empty() ? sentence(VELMORA_TR("powerpoint", "no output"))
                                                               : trimmed(run.output)}));

    const std::string copy = fresh_copy_path(legacy_path);
    temporary_file_guard copy_guard(fs::u8path(copy)); // until the job guards it in its turn
    fs::copy_file(produced, fs::u8path(copy), error);
    if (error || ending_requested()) {
        // The reason is saved before the removal below, which reuses error and would overwrite it.
        const std::string why =
            error ? error.message() : sentence(VELMORA_TR("powerpoint", "the program was asked to end"));
        fs::remove(fs::u8path(copy), error);
        throw powerpoint_error(
            sentence(VELMORA_TR("powerpoint", "convert \"%1\": cannot write the converted copy beside it: %2"),
                     {legacy_path, why}));
    }
    // No automation objects exist on this route, so there is nothing to hold.
    return {legacy_path + "x", copy, nullptr};
}

} // namespace velmora::powerpoint
