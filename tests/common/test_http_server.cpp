/*
 * Runs a small HTTP server on the loopback address, so tests can check a client against chosen
 * answers and broken connections. One thread accepts clients and starts a further thread for each,
 * which reads requests, passes them to the test's handler and sends what it filled in. A
 * connection serves several requests in turn unless the answer ends it. The threads share the
 * stopping flag and look at it between short waits, which lets the destructor join them all.
 */
#include "test_http_server.hpp"

#include "ascii.hpp"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using socket_handle = SOCKET;
using io_size = int;
constexpr int no_signal = 0;
void close_socket(socket_handle s)
{
    closesocket(s);
}
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
using socket_handle = int;
using io_size = size_t;
// Sending to a client that has hung up would otherwise raise SIGPIPE and end the whole test
// program; with the flag, send just fails.
constexpr int no_signal = MSG_NOSIGNAL;
void close_socket(socket_handle s)
{
    close(s);
}
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace velmora::testing {
namespace {

#ifdef _WIN32
// Windows requires WSAStartup before any other socket call.
struct winsock
{
    winsock()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};
#endif

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Whether the socket has something to read within the time, so the thread can notice a stop.
bool readable(socket_handle s, int milliseconds)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    // The time goes into the microseconds field alone, so it has to stay below one second; 20
    // becomes 20000.
    timeval wait{0, milliseconds * 1000};
    return select(static_cast<int>(s + 1), &set, nullptr, nullptr, &wait) > 0;
}

// send may accept only part of the data, so it repeats from the first unsent byte. False means the
// connection is no longer usable.
bool send_all(socket_handle s, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        const auto n = send(s, data.data() + sent, static_cast<io_size>(data.size() - sent), no_signal);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

std::string reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 414:
        return "URI Too Long";
    case 429:
        return "Too Many Requests";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// The text a form field or query value stands for: %XX and "+" decoded.
std::string percent_decode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A "%" without two hex digits after it stays as it is. "%41+b" becomes "A b", as 4 * 16 +
        // 1 is 65.
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

} // namespace

// Looks through the query before the body and returns the first match; a missing field and an
// empty one both give "".
std::string http_request::param(const std::string& name) const
{
    for (const std::string* fields : {&query, &body}) {
        size_t at = 0;
        while (at < fields->size()) {
            size_t end = fields->find('&', at);
            if (end == std::string::npos)
                end = fields->size();
            // Comparing at the start of a field keeps "text" from matching "context=". For "sl" in
            // "q=a&sl=en", at is 4 and end is 9, which leaves the 2 characters "en".
            if (fields->compare(at, name.size() + 1, name + "=") == 0)
                return percent_decode(fields->substr(at + name.size() + 1, end - at - name.size() - 1));
            at = end + 1;
        }
    }
    return {};
}

std::string http_request::header(const std::string& name) const
{
    // read_http_request stores the names in lower case, so the lookup works for any casing.
    auto found = headers.find(lower_ascii(name));
    return found == headers.end() ? std::string() : found->second;
}

test_http_server::test_http_server(handler answer) : answer_(std::move(answer))
{
#ifdef _WIN32
    // Being static, it starts Winsock once, however many servers a test program creates.
    static winsock started;
#endif
    socket_handle listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, so parallel test runs do not collide; getsockname
    // then tells which it was.
    address.sin_port = 0;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0)
        throw std::runtime_error("test_http_server: cannot listen on 127.0.0.1");
    socklen_t size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    listener_ = static_cast<long long>(listener);
    // Started last, because run reads listener_ as soon as it begins.
    thread_ = std::thread([this] { run(); });
}

test_http_server::~test_http_server()
{
    // The order matters: the threads must see the flag and finish before the listener they wait on
    // is closed.
    stopping_ = true;
    thread_.join();
    close_socket(static_cast<socket_handle>(listener_));
}

void test_http_server::run()
{
    const auto listener = static_cast<socket_handle>(listener_);
    int connections = 0;
    while (!stopping_) {
        if (!readable(listener, 20))
            continue;
        socket_handle client = accept(listener, nullptr, nullptr);
        int yes = 1;
        // Without it an answer written in two pieces waits for a delayed acknowledgement.
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
        // The number is taken on the accepting thread, so connections count from 1 in the order
        // they were accepted.
        connections_.emplace_back([this, client, number = ++connections] {
            serve(static_cast<long long>(client), number);
            close_socket(client);
        });
    }
    // Waiting here means that joining the accepting thread also covers the connection threads.
    for (auto& connection : connections_)
        connection.join();
}

// Bytes beyond the request stay in buffer for the next call, so the caller must pass the same
// buffer for the whole connection. False means the input ended before the request was complete.
bool read_http_request(std::string& buffer, const std::function<bool(std::string&)>& receive_more,
                       http_request& request)
{
    size_t header_end;
    while ((header_end = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!receive_more(buffer))
            return false;
    }
    const std::string head = buffer.substr(0, header_end);
    size_t line_end = head.find("\r\n");
    const std::string request_line = head.substr(0, line_end);
    request.method = request_line.substr(0, request_line.find(' '));
    // When the line has no space, the method is the whole line and substr would throw for a start
    // past its end; min gives an empty target instead.
    std::string target = request_line.substr(std::min(request.method.size() + 1, request_line.size()));
    target = target.substr(0, target.find(' '));
    const size_t question = target.find('?');
    request.path = target.substr(0, question);
    request.query = question == std::string::npos ? "" : target.substr(question + 1);
    request.headers.clear();
    while (line_end != std::string::npos && line_end < head.size()) {
        const size_t next = head.find("\r\n", line_end + 2);
        const std::string line =
            head.substr(line_end + 2, next == std::string::npos ? std::string::npos : next - line_end - 2);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            size_t value = colon + 1;
            while (value < line.size() && line[value] == ' ')
                ++value;
            // A repeated header keeps its last value.
            request.headers[lower_ascii(line.substr(0, colon))] = line.substr(value);
        }
        line_end = next;
    }
    // Without the header, strtoul gets an empty string and returns 0, so the request has no body.
    const size_t length = std::strtoul(request.header("Content-Length").c_str(), nullptr, 10);
    while (buffer.size() < header_end + 4 + length) {
        if (!receive_more(buffer))
            return false;
    }
    request.body = buffer.substr(header_end + 4, length);
    buffer.erase(0, header_end + 4 + length);
    return true;
}

void test_http_server::serve(long long client_handle, int connection)
{
    const auto client = static_cast<socket_handle>(client_handle);
    std::string buffer;
    auto receive_more = [&](std::string& into) {
        char chunk[65536];
        while (!stopping_) {
            if (!readable(client, 20))
                continue;
            const auto n = recv(client, chunk, static_cast<io_size>(sizeof chunk), 0);
            if (n <= 0)
                return false;
            into.append(chunk, static_cast<size_t>(n));
            return true;
        }
        return false;
    };
    for (;;) {
        http_request request;
        request.connection = connection;
        if (!read_http_request(buffer, receive_more, request))
            return;
        http_answer answer;
        // Connections call the handler from their own threads, so one that changes shared state
        // needs its own locking.
        answer_(request, answer);
        if (answer.silent) {
            // The connection stays open without a byte of answer, which leaves the client to run
            // into its timeout.
            while (!stopping_)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return;
        }
        if (answer.reset) {
            // Lingering for zero seconds makes the close that follows serve reset the connection
            // instead of ending it normally.
            linger abort_on_close{1, 0};
            setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort_on_close),
                       sizeof abort_on_close);
            return;
        }
        // A raw answer replaces status line, headers and body alike.
        std::string response = answer.raw;
        if (response.empty()) {
            response = "HTTP/1.1 " + std::to_string(answer.status) + " " + reason(answer.status) +
                       "\r\nContent-Type: " + answer.content_type + "\r\n";
            for (const auto& [name, value] : answer.headers)
                response += name + ": " + value + "\r\n";
        }
        if (answer.endless && answer.raw.empty()) {
            if (!send_all(client, response + "Transfer-Encoding: chunked\r\n\r\n"))
                return;
            char size_line[32];
            // Chunk sizes are hexadecimal: 26 bytes are announced as "1a". The body must not be
            // empty here, since a chunk of size 0 marks the end.
            std::snprintf(size_line, sizeof size_line, "%zx\r\n", answer.body.size());
            const std::string piece = size_line + answer.body + "\r\n";
            while (!stopping_ && send_all(client, piece)) {
            }
            return;
        }
        if (answer.endless) {
            // The raw bytes again and again, until the client hangs up.
            while (!stopping_ && send_all(client, response))
                std::this_thread::sleep_for(answer.pace);
            return;
        }
        if (answer.raw.empty())
            response += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n\r\n" + answer.body;
        // Returning closes the connection; otherwise the loop goes on to the client's next
        // request.
        if (!send_all(client, response) || answer.hang_up)
            return;
        // These bytes follow a complete answer, so the client finds data on an idle connection
        // that belongs to no request.
        if (!answer.stray.empty()) {
            std::this_thread::sleep_for(answer.stray_delay);
            if (!send_all(client, answer.stray))
                return;
        }
    }
}

} // namespace velmora::testing
