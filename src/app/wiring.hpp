#pragma once

#include "job.hpp"
#include "powerpoint.hpp"
#include "printable.hpp"
#include "sentence.hpp"
#include "translation_client.hpp"

#include <iostream>

namespace velmora {

// The job's platform pieces as the programs use them: the system's legacy conversion and file deletion.
inline void use_system_services(job_context& job)
{
    job.convert_legacy = [](const std::string& legacy_path) {
        powerpoint::conversion done = powerpoint::convert_legacy(legacy_path);
        return converted_copy{done.job_path, done.load_path, done.held};
    };
    job.delete_file = delete_file;
    job.console = std::cout;
}

// The client tells the console when requests pause: the job then slows down, and the user sees why.
inline void report_pauses(web_client_options& options)
{
    options.on_pause = [](std::chrono::milliseconds pause, const std::string& failure) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(pause).count();
        std::cout << sentence(VELMORA_TR("app", "requests to the translation service paused for %1 s: two texts in a "
                                                "row failed (%2)"),
                              {std::to_string(seconds), printable(failure)})
                  << "\n"
                  << std::flush;
    };
}

} // namespace velmora
