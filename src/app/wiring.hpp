#pragma once

#include "job.hpp"
#include "powerpoint.hpp"
#include "printable.hpp"
#include "sentence.hpp"
#include "translation_client.hpp"

#include <algorithm>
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

// One line on the console, shown at once.
inline void say_on_console(const std::string& line)
{
    std::cout << line << "\n" << std::flush;
}

// A span in whole seconds, rounded.
inline std::string whole_seconds(std::chrono::milliseconds span)
{
    return std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(span + std::chrono::milliseconds(500)).count());
}

// The client tells the console when requests pause, when the job gives up on the service and when it answers
// again: the job slows down or leaves texts as they were, and the user sees why.
inline void report_service_state(web_client_options& options)
{
    const auto say = say_on_console;
    const auto seconds = whole_seconds;
    options.on_pause = [say, seconds](std::chrono::milliseconds pause, const std::string& failure) {
        say(sentence(VELMORA_TR("app", "requests to the translation service pause: two texts in a row failed (%1); "
                                       "it is tried again in %2 s"),
                     {printable(failure), seconds(std::max(pause, std::chrono::milliseconds(1000)))}));
    };
    options.on_give_up = [say, seconds](std::chrono::milliseconds silent, const std::string& failure) {
        say(sentence(VELMORA_TR("app", "the translation service has not answered for %1 s (%2): the remaining texts "
                                       "keep their original without a request"),
                     {seconds(silent), printable(failure)}));
    };
    options.on_back = [say] {
        say(sentence(VELMORA_TR("app", "the translation service answers again: requests resume")));
    };
}

// The client tells the console, too, when a request has waited long for its answer and when the service asks it
// to wait: a quiet service is not taken for a hung job. velmora-headless's lines: the window's console keeps its own.
inline void report_service_waits(web_client_options& options)
{
    options.on_slow = [](std::chrono::milliseconds waited) {
        say_on_console(sentence(VELMORA_TR("app", "the translation service has not answered for %1 s; still waiting"),
                                {whole_seconds(waited)}));
    };
    options.on_retry_wait = [](std::chrono::milliseconds wait) {
        say_on_console(
            sentence(VELMORA_TR("app", "the translation service asks to wait: the next request goes in %1 s"),
                     {whole_seconds(wait)}));
    };
}

// The job's translation client: each job starts with a fresh judgement of the service.
inline void use_web_client(job_context& job, web_client_options options)
{
    report_service_state(options);
    web_client client = make_web_client(std::move(options));
    job.translate = std::move(client.translate);
    job.fresh_service_judgement = std::move(client.start_afresh);
}

} // namespace velmora
