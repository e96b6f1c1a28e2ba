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
    // After two texts in a row failed for a reason not their own, the service is judged down: requests pause, and
    // the waiting text probes it this often (sooner when the service says when to come back) until it answers.
    std::chrono::milliseconds probe_every{std::chrono::seconds(5)};
    // A service silent this long since the first failure of the streak is given up for the job: later texts keep
    // their text without a request.
    std::chrono::milliseconds give_up_after{std::chrono::seconds(60)};
    // Told once when requests pause (how long, after which failure), once when the job gives up on the service
    // (after how long), and once when it answers again: the console shows each.
    std::function<void(std::chrono::milliseconds pause, const std::string& failure)> on_pause;
    std::function<void(std::chrono::milliseconds silent, const std::string& failure)> on_give_up;
    std::function<void()> on_back;
    // Told once in a request that has had no answer for slow_after, and whenever a Retry-After makes a text wait
    // (how long): a quiet service is not taken for a hung program.
    std::chrono::milliseconds slow_after{std::chrono::seconds(10)};
    std::function<void(std::chrono::milliseconds waited)> on_slow;
    std::function<void(std::chrono::milliseconds wait)> on_retry_wait;
};

// A service's base address as a user gives it, without the slashes that end it (the client adds the path): it
// must start with http:// or https://, name a host, give a port from 1 to 65535 if any, and hold no blank, control
// character, query or fragment. Throws service_error quoting the address as given and the form it expects.
std::string service_address(const std::string& given);

// The client of the keyless web endpoint: one kept-alive connection for the client's whole life. translate throws
// service_error; start_afresh forgets what the client judged of the service, for a new job.
struct web_client
{
    translate_function translate;
    std::function<void()> start_afresh;
};
web_client make_web_client(web_client_options options = {});

// The translate function of a new web client.
translate_function make_web_translator(web_client_options options = {});

} // namespace velmora
