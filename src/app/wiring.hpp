#pragma once

#include "job.hpp"
#include "powerpoint.hpp"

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

} // namespace velmora
