#pragma once

#include "translate_function.hpp"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

// A request the service did not answer with a translation; the message says why.
struct service_error : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// How the web client talks to the service. Only the program's entry points and tests set these.
struct web_client_options
{
    std::string base_url = "https://translate.googleapis.com";
    std::chrono::milliseconds connect_timeout{5000};
    std::chrono::milliseconds request_timeout{20000};
    // Pauses before the retries of a transient failure (overload, reset connection); one retry per entry.
    std::vector<std::chrono::milliseconds> retry_pauses{
        std::chrono::milliseconds(1000), std::chrono::milliseconds(3000), std::chrono::milliseconds(7000)};
    // A Retry-After header is honoured up to this long.
    std::chrono::milliseconds retry_after_cap{std::chrono::seconds(30)};
    // After two texts in a row failed for a reason not their own, requests pause this long; then one probes the
    // service, and each later text waits out the pause again as long as the probes fail.
    std::chrono::milliseconds cool_down{std::chrono::seconds(30)};
    // Told when requests pause, how long, and after which failure (the console shows it).
    std::function<void(std::chrono::milliseconds pause, const std::string& failure)> on_pause;
};

// The client of the keyless web endpoint: one kept-alive connection for the client's whole life. Its
// translate_function throws service_error.
translate_function make_web_translator(web_client_options options = {});

} // namespace velmora
