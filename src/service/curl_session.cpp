#include "curl_session.hpp"

#include "translation_client.hpp"

#include <curl/curl.h>

namespace velmora {
namespace {

constexpr const char* browser_user_agent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";

struct body_sink
{
    http_response* response;
    size_t limit;
};

// Counts the decoded bytes as they arrive: an answer beyond the limit is never held, however long the stream.
size_t append_body(char* data, size_t size, size_t count, void* target)
{
    auto* sink = static_cast<body_sink*>(target);
    const size_t bytes = size * count;
    if (bytes > sink->limit - sink->response->body.size()) {
        sink->response->too_large = true;
        return 0; // libcurl ends the transfer with a write error
    }
    sink->response->body.append(data, bytes);
    return bytes;
}

} // namespace

void curl_session::handle_deleter::operator()(void* handle) const
{
    curl_easy_cleanup(static_cast<CURL*>(handle));
}

curl_session::curl_session(std::chrono::milliseconds connect_timeout, std::chrono::milliseconds request_timeout)
    : handle_(curl_easy_init())
{
    if (!handle_)
        throw service_error("translation client: libcurl could not create a connection handle");
    CURL* curl = static_cast<CURL*>(handle_.get());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, browser_user_agent);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
#ifdef _WIN32
    curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
}

curl_session::~curl_session() = default;

http_response curl_session::request(const std::string& url, const std::string& form_body, size_t max_body_bytes)
{
    CURL* curl = static_cast<CURL*>(handle_.get());
    http_response response;
    body_sink sink{&response, max_body_bytes};
    char error_buffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (form_body.empty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form_body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form_body.c_str());
    }
    CURLcode code = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (code != CURLE_OK) {
        response.curl_code = static_cast<int>(code);
        response.transport_error = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
        return response;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    // The retry policy reads two headers, only on the rare answers that are not a translation.
    if (response.status != 200) {
        curl_header* header = nullptr;
        if (curl_easy_header(curl, "Location", 0, CURLH_HEADER, -1, &header) == CURLHE_OK)
            response.location = header->value;
        if (curl_easy_header(curl, "Retry-After", 0, CURLH_HEADER, -1, &header) == CURLHE_OK)
            response.retry_after = header->value;
    }
    return response;
}

std::string curl_session::escape(const std::string& text)
{
    CURL* curl = static_cast<CURL*>(handle_.get());
    char* escaped = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
    if (!escaped)
        throw service_error("translation client: could not encode the text for the request");
    std::string result(escaped);
    curl_free(escaped);
    return result;
}

} // namespace velmora
