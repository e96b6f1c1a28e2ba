#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace velmora::powerpoint {

// A failed automation call or conversion; the message names the operation and the reason.
struct powerpoint_error : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// An automation object (application or presentation), released when the last holder lets go.
using object = std::shared_ptr<void>;

// The calls this program makes on PowerPoint's automation server, and the command shell.
struct automation
{
    std::function<object(const std::string& prog_id)> obtain;
    std::function<std::string(const object& application)> text_form;
    std::function<void(const object& application, int value)> set_visible;
    std::function<object(const object& application, const std::string& path)> open_presentation;
    std::function<void(const object& presentation, const std::string& path)> save_as;
    std::function<void(const std::string& command_line)> run_command;
    // After the close command: waits, bounded, until PowerPoint has gone and the copy can be read.
    std::function<void(const std::string& copy_path)> wait_until_closed;
};

// What a conversion leaves: the names the job works with and the objects it holds until it returns.
struct conversion
{
    std::string job_path;  // the legacy path with "x" appended
    std::string load_path; // the converted copy, written under a fresh name beside the legacy file
    std::shared_ptr<void> held;
};

// Whether a genuine Microsoft PowerPoint answers; every failure counts as absent.
bool check_powerpoint(const automation& com);

// Has PowerPoint open the legacy file and save it as a .pptx copy, then asks it to close.
// The copy goes to a fresh name, so a file already at legacy_path + "x" is never overwritten.
conversion convert_with_powerpoint(const automation& com, const std::string& legacy_path);

// A fresh file name for the converted copy in the legacy file's folder.
std::string fresh_copy_path(const std::string& legacy_path);

// The automation of this system: COM on Windows; elsewhere a stand-in where PowerPoint is absent.
automation system_automation();

// Whether this system has PowerPoint automation at all.
bool has_com();

// The conversion where there is no COM: LibreOffice, when installed, converts headless within the time limit.
conversion convert_with_libreoffice(const std::string& legacy_path, std::chrono::seconds time_limit);

// The legacy conversion of this system: through PowerPoint on Windows, LibreOffice elsewhere.
conversion convert_legacy(const std::string& legacy_path);

} // namespace velmora::powerpoint
