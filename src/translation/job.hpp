#pragma once

#include "errors.hpp"
#include "frame_layout.hpp"
#include "presentation.hpp"
#include "translate_function.hpp"

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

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

// Runs that kept their text in one job: the service did not translate them, or they could not be changed.
struct run_failures
{
    long long count = 0;
    std::string first_message;

    void add(const std::string& message)
    {
        if (count++ == 0)
            first_message = message;
    }
};

// The program state and the platform a translation job works with.
struct job_context
{
    translate_function translate;
    std::function<void()> fresh_service_judgement; // when set, each job start forgets a service judged down before
    std::function<std::string()> source_name;      // current display name of the source drop-down
    std::function<std::string()> target_name;      // current display name of the target drop-down
    std::function<void(const std::string& title, const std::string& message)> show_info;
    legacy_converter convert_legacy;
    std::function<void(const std::string& utf8_path)> delete_file;
    std::reference_wrapper<std::ostream> console = std::cout;
    layout::frame_fitter fit; // works out the scale each frame's text needs; without it frames get a bare autofit
    // How far a table reaches below its slide's bottom edge once PowerPoint grows its rows (layout::table_overrun
    // with the program's text engine; nothing without an engine); without it tables are not laid out.
    std::function<std::optional<double>(const layout::table_layout& table)> table_overrun;
    bool change_form = false;  // set by every job start: the pass works on a converted copy it then deletes
    std::string output_folder; // where the copies go under their usual names; empty: beside the input
    std::function<void(const std::string& copy_path)> on_saved; // told the copy's path once it is saved
};

// Deletes a file; throws file_error saying why when it cannot.
void delete_file(const std::string& utf8_path);

// Appends "(" + translation + ")" to every run of the frame, then sets it to shrink text on overflow
// (auto_changesize). A run whose annotation fails stays as it was and is added to failures.
void plus_text(job_context& context, const pptx::text_frame& frame, run_failures& failures);

// Sets the frame to shrink text on overflow, with the font scale and line-spacing reduction its text needs to fit
// when fit can lay it out (never for a table cell, whose row grows instead). original, when given, is the frame's
// layout before its runs were annotated: where PowerPoint showed that text fitting, the copy is fitted against
// the room it takes. Never fails: a frame that cannot take the setting keeps its former choice.
void auto_changesize(const pptx::text_frame& frame, const layout::frame_fitter& fit,
                     const layout::frame_layout* original);

// The job start: converts a legacy presentation if needed, forms the output path and runs the pass. Gives the
// runs that kept their text.
run_failures change_format(job_context& context, const std::string& filepath);

// The pass: loads fileopen, annotates every visited frame, reports progress, deletes fileopen when change_form
// (it is a converted copy), saves to filesave. Gives the runs that kept their text.
run_failures process_ppt(job_context& context, const std::string& fileopen, const std::string& filesave,
                         bool change_form);

// Whether a path names a legacy presentation, which is converted first: its name does not end in "x" or "X"
// (.pptx, .PPTX and the other package kinds are read as they are).
bool is_legacy_path(const std::string& path);

// The note after the completion lines when tables of the copy run past the bottom of these slides (numbered from
// 1 in the deck's order); "" when none do.
std::string outgrown_tables_note(const std::vector<size_t>& slide_numbers);

// The warning after the completion lines when some runs kept their text; "" when none did.
std::string failure_warning(const run_failures& failures);

// The progress figure: 100 * done / total, the shortest fixed text that reads back the same; "100.0" when
// there is nothing to visit.
std::string percentage_text(long long now_process, long long total_num);

// The output name's suffix: the answer less every character a Windows file name cannot hold.
std::string clean_suffix(const std::string& answer);

// The output path: the job path less its last five characters, "_", the suffix and ".pptx". The characters
// dropped never reach into the folder: a file name of fewer than five characters is refused by the job start.
std::string output_path(const std::string& job_path, const std::string& suffix);

// The characters of the path's file name (after the last "/" or "\").
size_t file_name_characters(const std::string& path);

} // namespace velmora
