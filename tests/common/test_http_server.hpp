#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmora::testing {

// What the server read of one request.
struct http_request
{
    std::string method;
    std::string path;
    std::string query;                          // after "?", as sent
    std::string body;                           // a form body, as sent
    std::map<std::string, std::string> headers; // names in lower case
    int connection = 0;                         // which accepted connection carried it, from 1

    // A field of the query string or the form body, percent-decoded; "" when absent.
    std::string param(const std::string& name) const;
    std::string header(const std::string& name) const;
};

// What the handler answers.
struct http_answer
{
    int status = 200;
    std::string content_type = "text/plain";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool endless = false; // send body again and again, chunked (or raw as it stands), until the client hangs up
    std::string raw;      // when set, sent as it stands instead of an answer made of the fields above
    bool hang_up = false; // close the connection after this answer, without saying so
    bool silent = false;  // never answer and never close: a connection a network change left dead
    bool reset = false;   // answer nothing and reset the connection
    std::string stray;    // sent after the answer, after stray_delay, as a service gone wrong might
    std::chrono::milliseconds stray_delay{0};
    std::chrono::milliseconds pace{0}; // the pause between the pieces of an endless answer

    void set_content(std::string content, std::string type)
    {
        body = std::move(content);
        content_type = std::move(type);
    }
};

// Reads one request from the front of buffer, calling receive_more (which appends to buffer, false at the end of
// the stream) until the request is whole; the request's bytes leave buffer. False when the stream ended first.
bool read_http_request(std::string& buffer, const std::function<bool(std::string&)>& receive_more,
                       http_request& request);

// An HTTP/1.1 server on 127.0.0.1 for tests, on Linux and Windows alike: keep-alive connections, each served on a
// thread of its own, every request answered by the handler.
class test_http_server
{
public:
    using handler = std::function<void(const http_request&, http_answer&)>;

    explicit test_http_server(handler answer);
    ~test_http_server();
    test_http_server(const test_http_server&) = delete;
    test_http_server& operator=(const test_http_server&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    void run();
    void serve(long long client, int connection);

    handler answer_;
    long long listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> connections_; // touched by the accepting thread alone until it has ended
    std::thread thread_;
};

} // namespace velmora::testing
