/*
 * Sends GET and POST requests through libcurl and turns the outcome into an http_response with
 * either an answer or a classified, worded failure. The session's constructor starts libcurl and
 * fills a template handle. A request checks the address, copies the template, adds its own options
 * and has perform drive the copy through the multi handle. Body bytes arrive meanwhile through a
 * write callback that enforces the size limit. Afterwards the result code, the proxy's status and
 * the byte counts decide the failure kind and its text. Whether an earlier answer came is
 * remembered, since that decides if a connection can count as reused.
 */
#include "curl_session.hpp"
#include "ascii.hpp"
#include "sentence.hpp"

#include "system_settings.hpp"
#include "translation_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace velmora {

// libcurl's global state, set up while any session lives and released after the last one.
class curl_library
{
public:
    // Runs inside acquire with the mutex already held, so it must not lock it again. If it throws,
    // the destructor does not run and no cleanup is made for a start that failed.
    curl_library()
    {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw service_error(sentence(VELMORA_TR("service", "translation client: libcurl could not start")));
    }
    // Takes the mutex itself, so the last reference must not be dropped by code that holds it. A
    // new session may call curl_global_init before this cleanup gets the lock; libcurl counts its
    // starts, so one cleanup then undoes one start and the new session keeps working.
    ~curl_library()
    {
        std::lock_guard<std::mutex> lock(mutex());
        curl_global_cleanup();
    }
    curl_library(const curl_library&) = delete;
    curl_library& operator=(const curl_library&) = delete;

    static std::shared_ptr<curl_library> acquire()
    {
        // Weak, so that this static does not itself keep libcurl alive after the last session has
        // gone.
        static std::weak_ptr<curl_library> current;
        std::lock_guard<std::mutex> lock(mutex());
        auto held = current.lock();
        if (!held) {
            held = std::make_shared<curl_library>();
            current = held;
        }
        return held;
    }

private:
    // Starting and ending libcurl are not safe to run side by side.
    static std::mutex& mutex()
    {
        static std::mutex instance;
        return instance;
    }
};

namespace {

service_error no_handle()
{
    return service_error(
        sentence(VELMORA_TR("service", "translation client: libcurl could not create a connection handle")));
}

constexpr const char* browser_user_agent =
    // untranslated: a header value
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";

// A kept connection idle longer than this is not used again: a network change may have left it dead.
constexpr long max_idle_seconds = 60;

// Handed to the write callback as its target. It points into the response that request is filling,
// so both must live until the transfer ends.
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
    // Subtracting keeps the test free of overflow, and the difference cannot wrap because the body
    // grows only after passing it. With a limit of 100 and 90 bytes held, 10 more are kept and 11
    // are refused whole.
    if (bytes > sink->limit - sink->response->body.size()) {
        sink->response->too_large = true;
        return 0; // libcurl ends the transfer with a write error
    }
    sink->response->body.append(data, bytes);
    return bytes;
}

// Blanks and control characters would change the request's lines; an address libcurl would guess a scheme for is
// not the one that was meant.
bool is_web_address(const std::string& url)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, compare
    // below the blank and be refused.
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; }))
        return false;
    // libcurl takes "http:///path" for "http://path".
    const size_t scheme_end = url.find("://");
    if (scheme_end == std::string::npos || url.compare(scheme_end + 3, 1, "/") == 0)
        return false;
    CURLU* parsed = curl_url();
    if (!parsed)
        return false;
    // With no flags set, libcurl neither guesses a missing scheme nor accepts one it does not
    // support.
    const bool sound = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    curl_url_cleanup(parsed);
    return sound;
}

// received_anything: libcurl reports a damaged chunked body or oversized headers as a receive error too; once
// bytes have come, the answer is damaged rather than the connection broken.
transport_failure failure_of(CURLcode code, bool received_anything)
{
    // Has to come before the switch, which would class the same code as a lost connection.
    if (code == CURLE_RECV_ERROR && received_anything)
        return transport_failure::unreadable;
    switch (code) {
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return transport_failure::lost;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_FILESIZE_EXCEEDED:
        return transport_failure::unreadable;
    default:
        // Name lookup, connecting, TLS and time-outs end here. A time-out counts as unreachable
        // even when part of an answer has come.
        return transport_failure::unreachable;
    }
}

// A transfer's failure in the program's own words; libcurl's own text only for the rare codes without them.
std::string failure_text(CURLcode code, bool request_sent, bool received_anything, long proxy_status,
                         const char* libcurl_text)
{
    const auto say = [](const char* context, const char* source) { return sentence(context, source); };
    // The proxy's status is looked at before the code, because a refused tunnel surfaces as a
    // general connection or receive error. A 407 is thus reported as HTTP 407 whatever the code
    // says.
    if (proxy_status != 0 && proxy_status != 200)
        return sentence(VELMORA_TR("service", "the proxy refused the connection to the service (HTTP %1)"),
                        {std::to_string(proxy_status)});
    if (code == CURLE_RECV_ERROR && received_anything)
        return say(VELMORA_TR("service", "the answer is damaged"));
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return say(VELMORA_TR("service", "the service's host name was not found (no network, or a wrong address)"));
    case CURLE_COULDNT_RESOLVE_PROXY:
        return say(VELMORA_TR("service", "the proxy's host name was not found"));
    case CURLE_COULDNT_CONNECT:
        return say(VELMORA_TR("service", "the connection was refused or the host is out of reach"));
    case CURLE_OPERATION_TIMEDOUT:
        // The same code covers both time limits, so whether the request went out tells a silent
        // service from one that was not reached.
        return request_sent ? say(VELMORA_TR("service", "no answer in time"))
                            : say(VELMORA_TR("service", "no connection in time"));
    case CURLE_SSL_CONNECT_ERROR:
        return say(VELMORA_TR("service", "the secure connection (TLS handshake) failed"));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return say(VELMORA_TR("service", "the service's certificate is not trusted"));
    case CURLE_PROXY:
        return say(VELMORA_TR("service", "the proxy refused the connection or cannot reach the service"));
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return say(VELMORA_TR("service", "the connection was reset"));
    case CURLE_GOT_NOTHING:
        return say(VELMORA_TR("service", "the connection was closed without an answer"));
    case CURLE_PARTIAL_FILE:
        return say(VELMORA_TR("service", "the answer was cut off"));
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return say(VELMORA_TR("service", "the answer is not HTTP"));
    case CURLE_BAD_CONTENT_ENCODING:
        return say(VELMORA_TR("service", "the answer's compression is damaged"));
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
        return say(VELMORA_TR("service", "the answer is damaged"));
    case CURLE_TOO_MANY_REDIRECTS:
        return say(VELMORA_TR("service", "too many redirects"));
    case CURLE_OUT_OF_MEMORY:
        return say(VELMORA_TR("service", "out of memory"));
    default:
        return sentence(VELMORA_TR("service", "network error (%1)"), {libcurl_text});
    }
}

// Whether the connection was made and its TLS handshake never finished: a plain-HTTP server given as https://
// waits for a request that never comes.
bool tls_handshake_stalled(CURL* curl)
{
    // These starting values count as "not known" in the final test, so a getinfo call that fails
    // makes the result false or leaves the handshake as not finished.
    char* url = nullptr;
    long port = 0;
    curl_off_t secured = 0;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url);
    curl_easy_getinfo(curl, CURLINFO_PRIMARY_PORT, &port); // known once the connection is made
    curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &secured);
    // The TLS time stays 0 until the handshake is complete, and the port stays 0 without a
    // connection. A port of 443 with a time of 0 therefore means connected but not secured.
    return url && lower_ascii(std::string(url).substr(0, 8)) == "https://" && port > 0 && secured == 0;
}

// Looks in the last response's own headers, not in those of a proxy's CONNECT or in trailers.
// Index 0 takes the first of several with the same name. The value is copied, as libcurl's string
// goes with the handle.
std::string header_value(CURL* curl, const char* name)
{
    curl_header* header = nullptr;
    if (curl_easy_header(curl, name, 0, CURLH_HEADER, -1, &header) == CURLHE_OK)
        return header->value;
    return {};
}

} // namespace

// Works byte by byte, so a UTF-8 character becomes several escapes: 0xC3 0xA9 gives "%C3%A9". A
// blank gives "%20", not "+".
std::string percent_encode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // Unsigned, so that a byte from 0x80 up gives a table index of 8 to 15 rather than a negative
    // one.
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

void curl_session::multi_deleter::operator()(void* multi) const
{
    curl_multi_cleanup(static_cast<CURLM*>(multi));
}

// The members are built in their declared order, so libcurl is started before the share, multi and
// template handles are made. If the body throws, those already made are released by their own
// deleters.
curl_session::curl_session(std::chrono::milliseconds connect_timeout, std::chrono::milliseconds request_timeout,
                           const std::string& proxy)
    : library_(curl_library::acquire()), share_(curl_share_init()), multi_(curl_multi_init()),
      template_(curl_easy_init()), proxy_(proxy)
{
    if (!share_ || !multi_ || !template_)
        throw no_handle();
    // No lock callbacks are given to the share, so a session must not run requests on several
    // threads at once.
    curl_share_setopt(static_cast<CURLSH*>(share_.get()), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    // One kept connection: a fresh one replaces it rather than waiting beside it.
    curl_multi_setopt(static_cast<CURLM*>(multi_.get()), CURLMOPT_MAXCONNECTS, 1L);
    CURL* curl = static_cast<CURL*>(template_.get());
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, browser_user_agent);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // A redirect is not followed: it comes back with its own status, and request reads its
    // Location for the caller.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXAGE_CONN, max_idle_seconds);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes libcurl require that the certificate names the host; checking the issuer
    // alone would accept a certificate made out to another one.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (use_system_certificate_store())
        curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
    if (!proxy.empty())
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    // The function is the same for every copy, but its target is not: request sets
    // CURLOPT_WRITEDATA to a sink of its own.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
}

// Members are released in reverse order: the template, the multi handle with its connection, the
// share that connection may use, and last the hold on libcurl.
curl_session::~curl_session() = default;

// Runs one transfer in the session's multi handle to its end, within the request's time-out.
int curl_session::perform(void* easy)
{
    CURLM* multi = static_cast<CURLM*>(multi_.get());
    CURL* curl = static_cast<CURL*>(easy);
    // The handle was not added in this case, so there is nothing to remove before returning.
    if (curl_multi_add_handle(multi, curl) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    // Stands as the result when the loop breaks off before libcurl has reported the transfer as
    // done.
    CURLcode code = CURLE_OUT_OF_MEMORY;
    const auto started = std::chrono::steady_clock::now();
    // Without a callback the notice counts as given, which also keeps the empty function from
    // being called.
    bool told_slow = !on_slow_;
    for (int running = 1; running > 0;) {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        // The wait is measured once per turn, and a turn may sleep for a second. A notice due
        // after 5000 ms can thus come at nearly 6000 ms, and it runs on the thread that made the
        // request.
        if (!told_slow) {
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            if (waited >= slow_after_) {
                told_slow = true;
                on_slow_(waited);
            }
        }
        // Sleeps until there is traffic or 1000 ms have passed. Once nothing is running the sleep
        // is skipped, so a finished transfer returns without delay.
        if (running > 0 && curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
            break;
    }
    int queued = 0;
    // The result must be read before the handle is removed, since removal makes its message
    // invalid.
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
            code = message->data.result;
    }
    // A handle has to leave the multi before it is cleaned up. The connection stays behind in the
    // multi for the next copy.
    curl_multi_remove_handle(multi, curl);
    return static_cast<int>(code);
}

http_response curl_session::request(const std::string& url, const std::string& form_body, size_t max_body_bytes,
                                    bool fresh_connection)
{
    http_response response;
    // Refused before a handle is made: request_sent stays false and the status stays 0.
    if (!is_web_address(url)) {
        response.failure = transport_failure::unreachable;
        response.transport_error = sentence(VELMORA_TR("service", "\"%1\" is not a web address"), {url});
        return response;
    }
    std::unique_ptr<void, handle_deleter> handle(curl_easy_duphandle(static_cast<CURL*>(template_.get())));
    if (!handle)
        throw no_handle();
    CURL* curl = static_cast<CURL*>(handle.get());
    // A copy does not inherit the template's share, so it is attached here for each request.
    curl_easy_setopt(curl, CURLOPT_SHARE, share_.get());
    body_sink sink{&response, max_body_bytes};
    char error_buffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // With 1, libcurl passes over the kept connection; the new one then takes the single place in
    // the multi's cache.
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, fresh_connection ? 1L : 0L);
    if (form_body.empty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The explicit size lets a body with zero bytes go out whole. libcurl does not copy the
        // text, so form_body must stay unchanged until perform returns.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form_body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form_body.c_str());
    }
    const auto code = static_cast<CURLcode>(perform(curl));
    // The buffer is declared after the handle and so is destroyed before it. Detaching it keeps
    // the handle's cleanup from writing to memory that is gone; the text in it can still be read
    // below.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    long new_connections = 0;
    curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &new_connections);
    // Zero new connections is also what a failure before connecting gives, so it does not count as
    // reuse until the session has had an answer.
    response.reused_connection = new_connections == 0 && answered_before_;
    long request_bytes = 0;
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &request_bytes);
    response.request_sent = request_bytes > 0;
    if (code != CURLE_OK) {
        // An oversized body also ends with an error code, the write error from append_body. In
        // that case failure stays none and the status stays 0, so a caller has to look at
        // too_large as well.
        if (!response.too_large) {
            long header_bytes = 0;
            curl_easy_getinfo(curl, CURLINFO_HEADER_SIZE, &header_bytes);
            curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &response.proxy_status);
            // Headers count too, because an answer can break before its first body byte.
            const bool received_anything = header_bytes > 0 || !response.body.empty();
            // A proxy that refuses the tunnel keeps the service out of reach.
            response.failure = response.proxy_status != 0 && response.proxy_status != 200
                                   ? transport_failure::unreachable
                                   : failure_of(code, received_anything);
            response.transport_error =
                failure_text(code, response.request_sent, received_anything, response.proxy_status,
                             error_buffer[0] ? error_buffer : curl_easy_strerror(code));
            // Replaces the general time-out text, and must come before the proxy's name is added
            // below, or that addition would be lost.
            if (code == CURLE_OPERATION_TIMEDOUT && !response.request_sent && tls_handshake_stalled(curl))
                response.transport_error = sentence(VELMORA_TR("service", "the secure connection (TLS handshake) got "
                                                                          "no answer in time: check that the service "
                                                                          "speaks https, or give it as http://"));
            // Comes last so that it wraps whichever text was chosen. The name is left out when
            // proxy_to_name gives an empty one for this address.
            if (response.failure == transport_failure::unreachable) {
                if (const std::string proxy = proxy_to_name(url, proxy_); !proxy.empty())
                    response.transport_error =
                        sentence(VELMORA_TR("service", "%1, through the proxy %2"), {response.transport_error, proxy});
            }
        }
        return response;
    }
    // A complete exchange with any status counts, an error such as 500 included, since its
    // connection may be kept as well.
    answered_before_ = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    // The retry policy reads two headers, only on the rare answers that are not a translation.
    if (response.status != 200) {
        // A header that is absent leaves its field empty.
        response.location = header_value(curl, "Location");
        response.retry_after = header_value(curl, "Retry-After");
    }
    return response;
}

} // namespace velmora
