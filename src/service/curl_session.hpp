#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace velmora {

// Why an exchange gave no answer. lost: the connection broke before the answer was whole; unreachable: no
// connection (name, refusal, proxy, TLS) or no answer in time; unreadable: the bytes were not an HTTP answer.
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
    std::string transport_error;
    long status = 0;
    std::string body;
    std::string location;
    std::string retry_after;
    bool too_large = false; // the body outgrew the limit and was cut off
};

// One kept-alive connection to the service. libcurl opens it (name lookup, proxy variables and tunnel, TLS with
// certificate checks) and carries the bytes; the requests and answers on it are HTTP/1.1 written and read here,
// which costs a fraction of a full libcurl transfer per request. Each connection has an easy handle of its own
// (a handle opened again would keep its old connection open); when the service closed a reused connection before
// answering, the request is sent once more on a new one.
class curl_session
{
public:
    curl_session(std::chrono::milliseconds connect_timeout, std::chrono::milliseconds request_timeout);
    ~curl_session();
    curl_session(const curl_session&) = delete;
    curl_session& operator=(const curl_session&) = delete;

    // GET the url, or POST form_body to it when form_body is not empty. A body that decodes to more than
    // max_body_bytes ends the exchange at once, with too_large set.
    http_response request(const std::string& url, const std::string& form_body, size_t max_body_bytes);

private:
    struct handle_deleter
    {
        void operator()(void* handle) const;
    };
    struct share_deleter
    {
        void operator()(void* share) const;
    };
    enum class exchange_result
    {
        answered,
        broke_before_answer, // may be sent again on a new connection when this one was reused
        failed
    };

    bool open(const std::string& origin, std::chrono::steady_clock::time_point deadline, http_response& response);
    void close();
    exchange_result exchange(std::chrono::steady_clock::time_point deadline, size_t max_body_bytes,
                             http_response& response);

    std::chrono::milliseconds connect_timeout_;
    std::chrono::milliseconds request_timeout_;
    // Name lookups and TLS sessions outlive a connection, so a new one resumes where the last left off.
    std::unique_ptr<void, share_deleter> share_;
    std::unique_ptr<void, handle_deleter> handle_; // after share_: it must go first
    long long socket_ = -1;
    std::string origin_; // scheme, host and port of the open connection; empty when none is open
    std::string request_;
};

// Percent-encodes every byte that is not unreserved (RFC 3986), as a query value or form field needs.
std::string percent_encode(const std::string& text);

} // namespace velmora
