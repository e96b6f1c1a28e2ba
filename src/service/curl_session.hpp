#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace velmora {

// Why an exchange gave no answer. lost: the connection broke (a reset, an answer cut off); unreachable: no
// connection (name, refusal, proxy, TLS) or no answer in time; unreadable: the bytes were not a sound HTTP answer.
enum class transport_failure
{
    none,
    lost,
    unreachable,
    unreadable
};

// What one HTTP exchange gave: a transport failure, or a status with its body.
struct http_response
{
    transport_failure failure = transport_failure::none;
    std::string transport_error; // why, in the program's own words
    long status = 0;
    long proxy_status = 0; // the proxy's answer to the CONNECT of a tunnel; 0 without one
    std::string body;
    std::string location;
    std::string retry_after;
    bool too_large = false;         // the body outgrew the limit and was cut off
    bool reused_connection = false; // the exchange went over a connection that had already carried an answer
    bool request_sent = false;      // the request went out: no refused connection or unknown host
};

class curl_library;

// The client's libcurl transfers over one kept-alive connection for the session's life. libcurl frames the
// requests, decodes the answers and checks a kept connection before it reuses it. The options are set once on a
// template handle; each request runs on a copy of it in one multi handle, which keeps the connection and the name
// lookups for the next copy. A copy starts with no state of an earlier answer: libcurl 7.88 reads and reallocates
// freed memory when an answer's first header line is a folded one on a handle that carried an earlier answer.
class curl_session
{
public:
    // proxy: "" leaves the choice to libcurl (the proxy variables of the environment), else the proxy to use.
    curl_session(std::chrono::milliseconds connect_timeout, std::chrono::milliseconds request_timeout,
                 const std::string& proxy);
    ~curl_session();
    curl_session(const curl_session&) = delete;
    curl_session& operator=(const curl_session&) = delete;

    // GET the url, or POST form_body to it when form_body is not empty. A body that decodes to more than
    // max_body_bytes ends the exchange at once, with too_large set. fresh_connection: open a new connection for
    // it and drop the one kept before.
    http_response request(const std::string& url, const std::string& form_body, size_t max_body_bytes,
                          bool fresh_connection);

    // Calls told once in a request that has waited after for an answer (the service accepts and says nothing).
    void tell_when_slow(std::chrono::milliseconds after, std::function<void(std::chrono::milliseconds)> told)
    {
        slow_after_ = after;
        on_slow_ = std::move(told);
    }

private:
    // libcurl's CURLcode for one transfer run to its end.
    int perform(void* easy);

    struct handle_deleter
    {
        void operator()(void* handle) const;
    };
    struct share_deleter
    {
        void operator()(void* share) const;
    };
    struct multi_deleter
    {
        void operator()(void* multi) const;
    };
    std::shared_ptr<curl_library> library_;
    std::unique_ptr<void, share_deleter> share_;     // TLS sessions, for a new connection to resume
    std::unique_ptr<void, multi_deleter> multi_;     // the kept connection; after share_: it goes first
    std::unique_ptr<void, handle_deleter> template_; // the options every request starts from
    bool answered_before_ = false;                   // a connection kept from an earlier answer may be reused
    std::string proxy_;                              // as given: "" when libcurl chooses from the environment
    std::chrono::milliseconds slow_after_{0};
    std::function<void(std::chrono::milliseconds)> on_slow_;
};

// Percent-encodes every byte that is not unreserved (RFC 3986), as a query value or form field needs.
std::string percent_encode(const std::string& text);

} // namespace velmora
