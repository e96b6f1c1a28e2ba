#pragma once

#include "job.hpp"

#include <functional>
#include <iostream>
#include <ostream>
#include <string>

namespace velmora {

// The modal boxes and the open-file dialog; each is given only what it shows.
struct dialogs
{
    std::function<void(const std::string& title, const std::string& message)> information;
    // true only when the user answers OK
    std::function<bool(const std::string& title, const std::string& message)> ok_cancel;
    // the chosen path, or "" when cancelled
    std::function<std::string(const std::string& title, const std::string& folder, const std::string& filter_label,
                              const std::string& patterns)>
        open_file;
};

// Everything the program keeps for its whole run.
struct program_state
{
    std::string file_path;
    bool check_pow = false;
    job_context job; // the translation client, the drop-downs' names, change_form
    dialogs boxes;
    std::function<std::string()> login_name;
    std::function<std::string()> documents_folder; // where the file dialog opens on systems other than Windows
    std::function<void(const std::string&)> set_visual_path; // what the path label shows
    std::reference_wrapper<std::ostream> error_stream = std::cerr;
    bool handler_running = false;
};

// "选择文件": asks for a presentation and shows its path.
void browse_button(program_state& state);

// "翻译": asks for confirmation and runs the job on the chosen file.
void translate_button(program_state& state);

// Runs a click handler so that no exception reaches the event loop: a failure becomes one line on the
// error stream, the sentence failure (marked with VELMORA_TR) with the reason for %1. Clicks that arrive while a
// handler runs (the window is frozen during a job) are dropped.
void run_guarded(program_state& state, const char* context, const char* failure, const std::function<void()>& handler,
                 const std::function<void()>& drain_queued_clicks);

// The start-up sequence up to the window: the two console lines with the detection between them.
void start_up(program_state& state, std::ostream& console, const std::function<translate_function()>& make_translator,
              const std::function<bool()>& check_powerpoint);

} // namespace velmora
