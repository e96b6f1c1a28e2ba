#pragma once

#include "errors.hpp"
#include "presentation.hpp"
#include "translation_client.hpp"

#include <functional>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>

namespace velmora {

// What the conversion of a legacy presentation leaves for the job.
struct converted_copy
{
    std::string job_path;       // the legacy path with "x" appended: the output name is cut from it
    std::string load_path;      // where the converted copy stands: the pass loads it and deletes it
    std::shared_ptr<void> held; // automation objects, released without further calls when the job start returns
};

// Converts a legacy presentation to a .pptx copy, or throws.
using legacy_converter = std::function<converted_copy(const std::string& legacy_path)>;

// Runs that the service did not translate in one job.
struct run_failures
{
    long long count = 0;
    std::string first_message;
};

// The program state and the platform a translation job works with.
struct job_context
{
    translate_function translate;
    std::function<std::string()> source_name; // current display name of the source drop-down
    std::function<std::string()> target_name; // current display name of the target drop-down
    std::function<void(const std::string& title, const std::string& message)> show_info;
    legacy_converter convert_legacy;
    std::function<void(const std::string& utf8_path)> delete_file;
    std::reference_wrapper<std::ostream> console = std::cout;
    bool change_form = false;
    run_failures failures;
};

// Deletes a file; throws file_error saying why when it cannot.
void delete_file(const std::string& utf8_path);

// Appends "(" + translation + ")" to every run of the frame, then sets it to shrink text on overflow.
// A run whose annotation fails stays as it was.
void plus_text(job_context& context, const pptx::text_frame& frame);

// Sets the frame to shrink text on overflow; never fails.
void auto_changesize(const pptx::text_frame& frame);

// The job start: converts a legacy presentation if needed, forms the output path and runs the pass.
void change_format(job_context& context, const std::string& filepath);

// The pass: loads fileopen, annotates every visited frame, reports progress, saves to filesave.
void process_ppt(job_context& context, const std::string& fileopen, const std::string& filesave);

// The progress figure: 100 * done / total, the shortest fixed text that reads back the same; "100.0" when
// there is nothing to visit.
std::string percentage_text(long long now_process, long long total_num);

// The output name's suffix: the answer less every character a Windows file name cannot hold.
std::string clean_suffix(const std::string& answer);

// The output path: the job path less its last five characters, "_", the suffix and ".pptx".
std::string output_path(const std::string& job_path, const std::string& suffix);

} // namespace velmora
