#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace velmora {

// What one HTTP exchange gave: a transport failure (curl_code != 0) or a status with its body.
struct http_response
{
    int curl_code = 0;
    std::string transport_error;
    long status = 0;
    std::string body;
    std::string location;
    std::string retry_after;
    bool too_large = false; // the body outgrew the limit and was cut off
};

// One libcurl easy handle, kept for the session's life so that every request reuses the connection.
class curl_session
{
public:
    curl_session(std::chrono::milliseconds connect_timeout, std::chrono::milliseconds request_timeout);
    ~curl_session();
    curl_session(const curl_session&) = delete;
    curl_session& operator=(const curl_session&) = delete;

    // GET the url, or POST form_body to it when form_body is not empty. A body that decodes to more than
    // max_body_bytes ends the transfer at once, with too_large set.
    http_response request(const std::string& url, const std::string& form_body, size_t max_body_bytes);

    // Percent-encodes every byte that is not unreserved.
    std::string escape(const std::string& text);

private:
    struct handle_deleter
    {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, handle_deleter> handle_;
};

} // namespace velmora
