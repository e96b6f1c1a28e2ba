#include "curl_session.hpp"

#include "http_answer_reader.hpp"
#include "translation_client.hpp"

#include <curl/curl.h>

#ifndef _WIN32
#include <poll.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>

namespace velmora {
namespace {

using clock_type = std::chrono::steady_clock;

constexpr const char* browser_user_agent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";

// "https://host:port/path?query" as the connection's origin, the Host header and the request target.
struct url_parts
{
    std::string origin;
    std::string host;
    std::string target;
};

bool split_url(const std::string& url, url_parts& parts)
{
    // Blanks and control characters would change the request's lines; libcurl refuses them in an address too.
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; }))
        return false;
    const size_t scheme_end = url.find("://");
    if (scheme_end == std::string::npos || scheme_end == 0)
        return false;
    const size_t authority = scheme_end + 3;
    size_t path = url.find_first_of("/?#", authority);
    if (path == std::string::npos)
        path = url.size();
    parts.origin = url.substr(0, path);
    const size_t at = parts.origin.rfind('@');
    parts.host = parts.origin.substr(at == std::string::npos || at < authority ? authority : at + 1);
    if (parts.host.empty())
        return false;
    const size_t fragment = url.find('#', path);
    parts.target = url.substr(path, fragment == std::string::npos ? std::string::npos : fragment - path);
    if (parts.target.empty() || parts.target[0] != '/')
        parts.target.insert(0, "/");
    return true;
}

std::string duration_text(std::chrono::milliseconds time)
{
    if (time.count() % 1000 == 0)
        return std::to_string(time.count() / 1000) + " s";
    return std::to_string(time.count()) + " ms";
}

// Waits until the socket can be read (or written); false when the deadline came first.
bool wait_for_socket(long long socket, bool reading, clock_type::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock_type::now()).count();
        if (left <= 0)
            return false;
        const int wait = left > INT_MAX ? INT_MAX : static_cast<int>(left);
#ifdef _WIN32
        WSAPOLLFD entry{static_cast<SOCKET>(socket), static_cast<SHORT>(reading ? POLLRDNORM : POLLWRNORM), 0};
        const int ready = WSAPoll(&entry, 1, wait);
#else
        pollfd entry{static_cast<int>(socket), static_cast<short>(reading ? POLLIN : POLLOUT), 0};
        const int ready = poll(&entry, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
#endif
        // An error on the socket is reported by the next read or write.
        if (ready != 0)
            return true;
    }
}

void fail(http_response& response, transport_failure failure, std::string why)
{
    response.failure = failure;
    response.transport_error = std::move(why);
}

} // namespace

std::string percent_encode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void curl_session::handle_deleter::operator()(void* handle) const
{
    curl_easy_cleanup(static_cast<CURL*>(handle));
}

void curl_session::share_deleter::operator()(void* share) const
{
    curl_share_cleanup(static_cast<CURLSH*>(share));
}

curl_session::curl_session(std::chrono::milliseconds connect_timeout, std::chrono::milliseconds request_timeout)
    : connect_timeout_(connect_timeout), request_timeout_(request_timeout), share_(curl_share_init())
{
    if (!share_)
        throw service_error("translation client: libcurl could not create a connection handle");
    CURLSH* share = static_cast<CURLSH*>(share_.get());
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

curl_session::~curl_session() = default;

// Opens a connection to origin with a fresh handle (which closes the one before); false with the failure set.
bool curl_session::open(const std::string& origin, clock_type::time_point deadline, http_response& response)
{
    close();
    handle_.reset(curl_easy_init());
    if (!handle_)
        throw service_error("translation client: libcurl could not create a connection handle");
    CURL* curl = static_cast<CURL*>(handle_.get());
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock_type::now());
    curl_easy_setopt(curl, CURLOPT_SHARE, share_.get());
    curl_easy_setopt(curl, CURLOPT_URL, origin.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    // The answers are read as HTTP/1.1, so TLS must not agree on HTTP/2; a proxy is crossed by a tunnel.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(connect_timeout_, left).count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(left.count(), 1)));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, browser_user_agent);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
#ifdef _WIN32
    curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
    char error_buffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (code == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket);
    if (code != CURLE_OK || socket == CURL_SOCKET_BAD) {
        fail(response, transport_failure::unreachable, error_buffer[0] ? error_buffer : curl_easy_strerror(code));
        close();
        return false;
    }
    socket_ = static_cast<long long>(socket);
    origin_ = origin;
    return true;
}

void curl_session::close()
{
    handle_.reset();
    origin_.clear();
    socket_ = -1;
}

http_response curl_session::request(const std::string& url, const std::string& form_body, size_t max_body_bytes)
{
    const auto deadline = clock_type::now() + request_timeout_;
    http_response response;
    url_parts parts;
    if (!split_url(url, parts)) {
        fail(response, transport_failure::unreachable, "\"" + url + "\" is not a web address");
        return response;
    }
    request_.clear();
    request_ += form_body.empty() ? "GET " : "POST ";
    request_ += parts.target;
    request_ += " HTTP/1.1\r\nHost: ";
    request_ += parts.host;
    request_ += "\r\nUser-Agent: ";
    request_ += browser_user_agent;
    request_ += "\r\nAccept: */*\r\nAccept-Encoding: gzip, deflate\r\n";
    if (!form_body.empty()) {
        request_ += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: ";
        request_ += std::to_string(form_body.size());
        request_ += "\r\n";
    }
    request_ += "\r\n";
    request_ += form_body;

    for (int attempt = 0;; ++attempt) {
        const bool reused = !origin_.empty() && origin_ == parts.origin;
        if (!reused && !open(parts.origin, deadline, response))
            return response;
        const exchange_result result = exchange(deadline, max_body_bytes, response);
        if (result == exchange_result::broke_before_answer && reused && attempt == 0) {
            // The service may close an idle kept-alive connection just as a request goes out.
            close();
            response = http_response{};
            continue;
        }
        return response;
    }
}

// Sends the request and reads its answer on the open connection. The connection is closed unless it can carry the
// next request.
curl_session::exchange_result curl_session::exchange(clock_type::time_point deadline, size_t max_body_bytes,
                                                     http_response& response)
{
    CURL* curl = static_cast<CURL*>(handle_.get());
    const auto timed_out = [&] {
        fail(response, transport_failure::unreachable, "no answer within " + duration_text(request_timeout_));
        close();
        return exchange_result::failed;
    };
    for (size_t sent = 0; sent < request_.size();) {
        size_t now = 0;
        const CURLcode code = curl_easy_send(curl, request_.data() + sent, request_.size() - sent, &now);
        if (code == CURLE_AGAIN) {
            if (!wait_for_socket(socket_, false, deadline))
                return timed_out();
            continue;
        }
        if (code != CURLE_OK) {
            fail(response, transport_failure::lost, curl_easy_strerror(code));
            close();
            return exchange_result::broke_before_answer;
        }
        sent += now;
    }

    http_answer_reader reader(max_body_bytes);
    char buffer[64 * 1024];
    try {
        while (!reader.done()) {
            size_t got = 0;
            const CURLcode code = curl_easy_recv(curl, buffer, sizeof buffer, &got);
            if (code == CURLE_AGAIN) {
                if (!wait_for_socket(socket_, true, deadline))
                    return timed_out();
                continue;
            }
            if (code != CURLE_OK || got == 0) {
                std::string why = curl_easy_strerror(code);
                if (code == CURLE_OK) {
                    if (reader.waits_for_close()) {
                        reader.end_of_stream();
                        break;
                    }
                    why = reader.received_anything() ? "the connection closed in the middle of the answer"
                                                     : "the connection closed before any answer came";
                }
                fail(response, transport_failure::lost, why);
                const bool nothing_came = !reader.received_anything();
                close();
                return nothing_came ? exchange_result::broke_before_answer : exchange_result::failed;
            }
            reader.feed(buffer, got);
        }
    } catch (const http_framing_error& error) {
        fail(response, transport_failure::unreadable, error.what());
        close();
        return exchange_result::failed;
    }
    response.status = reader.status();
    response.too_large = reader.too_large();
    response.location = reader.location();
    response.retry_after = reader.retry_after();
    response.body = reader.take_body();
    if (!reader.keeps_connection())
        close();
    return exchange_result::answered;
}

} // namespace velmora
