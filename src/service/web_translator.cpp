#include "ascii.hpp"
#include "curl_session.hpp"
#include "printable.hpp"
#include "sentence.hpp"
#include "system_settings.hpp"
#include "translation_client.hpp"
#include "unicode_form.hpp"
#include "utf8.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

namespace velmora {
namespace {

using clock_type = std::chrono::steady_clock;

// Above this much encoded text the query string grows too long for GET; the text goes in a POST body.
constexpr size_t post_threshold = 2000;
// The service refuses texts of about 5,000 characters; longer ones are sent in pieces of at most this many.
constexpr size_t max_piece_chars = 4500;

// failed_now: this request alone is refused; failed_for_good: the service is out of reach or blocks us.
enum class outcome
{
    answered,
    transient,
    failed_now,
    failed_for_good
};

struct attempt
{
    outcome kind;
    std::string text; // the translation, or why it failed
    std::chrono::milliseconds retry_after{0};
    // The connection, not the service, may be at fault: it broke, or it carried an answer meant for another
    // request. Sent again on a new connection, the request tells which.
    bool blame_connection = false;
};

// Characters (code points) in text[start, end), without copying it.
size_t count_chars(const std::string& text, size_t start, size_t end)
{
    return static_cast<size_t>(std::count_if(text.begin() + static_cast<std::ptrdiff_t>(start),
                                             text.begin() + static_cast<std::ptrdiff_t>(end),
                                             [](char c) { return !is_continuation_byte(c); }));
}

// Splits a long text into pieces the service accepts, preferring sentence ends, then blanks, as cut points.
// Each byte is counted once, so a text of many megabytes splits in linear time.
std::vector<std::string> split_long_text(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    size_t chars_left = count_chars(text, 0, text.size());
    while (chars_left > max_piece_chars) {
        size_t end = start;
        for (size_t chars = 0; end < text.size() && chars < max_piece_chars; ++chars) {
            ++end;
            while (end < text.size() && is_continuation_byte(text[end]))
                ++end;
        }
        std::string window = text.substr(start, end - start);
        size_t cut = std::string::npos;
        for (const char* mark : {". ", "! ", "? ", "\n", "。", "！", "？"}) {
            auto at = window.rfind(mark);
            if (at != std::string::npos && (cut == std::string::npos || at + std::strlen(mark) > cut))
                cut = at + std::strlen(mark);
        }
        if (cut == std::string::npos || cut < window.size() / 2) {
            auto blank = window.rfind(' ');
            if (blank != std::string::npos && blank + 1 > window.size() / 2)
                cut = blank + 1;
        }
        if (cut == std::string::npos || cut == 0)
            cut = window.size();
        pieces.push_back(text.substr(start, cut));
        chars_left -= count_chars(text, start, start + cut);
        start += cut;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// Whether a character is a blank as a service may give it: ASCII white space, NBSP and the other Unicode spaces.
bool is_blank(uint32_t code)
{
    return code == ' ' || (code >= '\t' && code <= '\r') || code == 0x85 || code == 0xA0 || code == 0x1680 ||
           (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 || code == 0x202F || code == 0x205F ||
           code == 0x3000;
}

// A text as an echo of it is compared: in composed form, each run of blanks one " ", none at the ends. A service
// may change the form and the kind of blank; a blank between words it keeps, so that one still counts.
std::string echo_key(const std::string& text)
{
    // ASCII is in composed form already: the common case skips the Unicode library.
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string composed = ascii ? text : composed_form(text);
    std::string key;
    bool blank_before = false;
    for (size_t at = 0; at < composed.size();) {
        uint32_t code = 0;
        size_t length = utf8_sequence(composed, at, &code);
        if (length == 0) {
            length = 1; // a stray byte stands for itself
            code = 0xFFFD;
        }
        if (!is_blank(code)) {
            if (blank_before && !key.empty())
                key += ' ';
            key.append(composed, at, length);
            blank_before = false;
        } else {
            blank_before = true;
        }
        at += length;
    }
    return key;
}

// Whether the originals that an answer echoes, segment by segment, are the text sent (sent is its echo_key). A blank
// between two sentences may be missing where the service cut the text into segments; any other difference is another
// text.
bool echoes_text(const std::vector<std::string>& originals, const std::string& sent)
{
    size_t at = 0;
    for (const auto& original : originals) {
        const std::string piece = echo_key(original);
        if (piece.empty())
            continue;
        if (at > 0 && at < sent.size() && sent[at] == ' ')
            ++at;
        if (sent.compare(at, piece.size(), piece) != 0)
            return false;
        at += piece.size();
    }
    return at == sent.size();
}

std::string first_chars(const std::string& text, size_t count)
{
    size_t end = 0;
    for (size_t chars = 0; end < text.size() && chars < count; ++chars) {
        ++end;
        while (end < text.size() && is_continuation_byte(text[end]))
            ++end;
    }
    return end < text.size() ? text.substr(0, end) + "..." : text;
}

struct translation_answer
{
    std::string translation;
    std::string refusal; // why the answer is not taken for this text: it echoes another text, or none
};

// Joins element 0 of every segment; a null segment list is an empty translation, which only a blank text gets.
// Element 1 of a segment echoes the original: an answer is taken only for the text it echoes, so that an answer
// meant for another request never lands on this one.
translation_answer parse_answer(const std::string& body, const std::string& text)
{
    auto root = nlohmann::json::parse(body, nullptr, false);
    if (root.is_discarded())
        throw service_error(
            sentence(VELMORA_TR("service", "the service answered with something that is not JSON (%1...)"),
                     {body.substr(0, std::min<size_t>(body.size(), 60))}));
    const auto no_translation = [] {
        return service_error(
            sentence(VELMORA_TR("service", "the service's answer is not a translation (unexpected JSON shape)")));
    };
    if (!root.is_array() || root.empty())
        throw no_translation();
    const auto& segments = root[0];
    const std::string sent = echo_key(text);
    const bool blank_text = sent.empty();
    if (segments.is_null()) {
        if (blank_text)
            return {};
        return {{},
                sentence(VELMORA_TR("service", "the service's answer holds no translation and echoes no text: not "
                                               "taken for this one"))};
    }
    if (!segments.is_array())
        throw no_translation();
    translation_answer answer;
    std::vector<std::string> originals;
    bool any_text = false;
    for (const auto& segment : segments) {
        if (!segment.is_array() || segment.empty())
            continue;
        if (segment[0].is_string()) {
            answer.translation += segment[0].get<std::string>();
            any_text = true;
        }
        if (segment.size() > 1 && segment[1].is_string())
            originals.push_back(segment[1].get<std::string>());
    }
    // Segments without one string among them are no translation: "()" must not stand in for one.
    if (!any_text)
        throw service_error(
            sentence(VELMORA_TR("service", "the service's answer holds no translated text (unexpected JSON shape)")));
    // An empty translation of a text that is not blank is none: "()" must not stand in for one.
    if (!blank_text && echo_key(answer.translation).empty())
        throw service_error(
            sentence(VELMORA_TR("service", "the service's answer holds an empty translation: not taken")));
    if (originals.empty() && !blank_text)
        answer.refusal = sentence(VELMORA_TR("service", "the service's answer echoes no text: not taken for this one"));
    else if (!echoes_text(originals, sent)) {
        std::string echoed;
        for (const auto& original : originals)
            echoed += original;
        answer.refusal = sentence(VELMORA_TR("service", "the service's answer is for another text (\"%1\"): not taken"),
                                  {first_chars(echoed, 40)});
    }
    return answer;
}

std::chrono::milliseconds parse_retry_after(const std::string& value)
{
    if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::chrono::milliseconds(0);
    if (value.size() > 6)
        return std::chrono::hours(24);
    return std::chrono::seconds(std::stol(value));
}

// A translation is never more than some tens of times its text: an answer beyond this is refused unread,
// whatever a service or a proxy streams.
size_t answer_limit(const std::string& text)
{
    return 64 * 1024 + 64 * text.size();
}

attempt classify(const http_response& response, size_t limit, const std::string& text)
{
    if (response.too_large)
        return {outcome::failed_now, sentence(VELMORA_TR("service", "the translation service's answer was larger than "
                                                                    "%1 bytes, far beyond any translation of the text: "
                                                                    "refused"),
                                              {std::to_string(limit)})};
    // Only a proxy answers 407, to a plain http request as to a tunnel's CONNECT.
    if (response.status == 407 || response.proxy_status == 407)
        return {outcome::failed_for_good,
                sentence(VELMORA_TR("service", "the proxy asks for a user name and password (HTTP 407 Proxy "
                                               "Authentication Required); give them in the proxy's address, as "
                                               "http://user:password@proxy:port"))};
    const auto unreachable = [&response] {
        return sentence(VELMORA_TR("service", "could not reach the translation service: %1"),
                        {response.transport_error});
    };
    switch (response.failure) {
    case transport_failure::none:
        break;
    case transport_failure::lost:
        return {outcome::transient, unreachable(), {}, true};
    case transport_failure::unreachable:
        return {outcome::failed_for_good, unreachable(), {}, true};
    case transport_failure::unreadable:
        return {outcome::failed_now,
                sentence(VELMORA_TR("service", "could not read the translation service's answer: %1"),
                         {response.transport_error}),
                {},
                true};
    }
    const long status = response.status;
    const std::string code = std::to_string(status);
    if (status == 200) {
        try {
            translation_answer answer = parse_answer(response.body, text);
            if (!answer.refusal.empty())
                return {outcome::failed_now, std::move(answer.refusal), {}, true};
            return {outcome::answered, std::move(answer.translation)};
        } catch (const std::exception& e) {
            return {outcome::failed_now, e.what()};
        }
    }
    if (status >= 300 && status < 400) {
        if (response.location.find("/sorry/") != std::string::npos)
            return {outcome::failed_for_good,
                    sentence(VELMORA_TR("service", "the translation service blocked this network (redirect to its "
                                                   "/sorry/ page)"))};
        return {
            outcome::failed_now,
            sentence(VELMORA_TR("service", "the translation service answered with an unexpected redirect (HTTP %1)"),
                     {code})};
    }
    // untranslated: the block page's own words
    if (status == 429 && response.body.find("unusual traffic") != std::string::npos)
        return {outcome::failed_for_good,
                sentence(VELMORA_TR("service", "the translation service blocked this network for unusual traffic "
                                               "(HTTP 429); try again later"))};
    if (status == 429 || status == 500 || status == 502 || status == 503 || status == 504)
        return {outcome::transient,
                sentence(VELMORA_TR("service", "the translation service is overloaded (HTTP %1)"), {code}),
                parse_retry_after(response.retry_after)};
    if (status == 400 || status == 414)
        return {outcome::failed_now,
                sentence(VELMORA_TR("service", "the translation service refused the request (HTTP %1): unknown "
                                               "language code or text too long"),
                         {code})};
    return {outcome::failed_now, sentence(VELMORA_TR("service", "the translation service answered HTTP %1"), {code})};
}

class web_translator
{
public:
    explicit web_translator(web_client_options options)
        : options_(std::move(options)),
          session_(options_.connect_timeout, options_.request_timeout, system_proxy_for(options_.base_url))
    {
        if (options_.on_slow)
            session_.tell_when_slow(options_.slow_after, options_.on_slow);
    }

    std::string translate(const std::string& text, const std::string& source, const std::string& target)
    {
        if (text.empty())
            return {};
        std::string joined;
        for (const auto& piece : split_long_text(text))
            joined += translate_piece(piece, source, target);
        return joined;
    }

private:
    std::string translate_piece(const std::string& text, const std::string& source, const std::string& target)
    {
        std::string url = options_.base_url + "/translate_a/single?client=gtx&sl=" + percent_encode(source) +
                          "&tl=" + percent_encode(target) + "&dt=t&ie=UTF-8&oe=UTF-8";
        std::string encoded = percent_encode(text);
        std::string body;
        if (encoded.size() < post_threshold)
            url += "&q=" + encoded;
        else
            body = "q=" + encoded;

        // While the service is judged down, the text waits for each probe in turn and is the probe: it keeps its
        // place until the service answers or the patience runs out.
        for (;;) {
            if (state_ == service_state::given_up)
                throw service_error(sentence(VELMORA_TR("service", "not sent: the translation service has not "
                                                                   "answered for %1 s (%2)"),
                                             {std::to_string(seconds(given_up_after_)), last_failure_}));
            const bool probing = state_ == service_state::down;
            if (probing)
                std::this_thread::sleep_until(next_probe_);
            const auto started = clock_type::now();
            const size_t retries = probing ? 0 : options_.retry_pauses.size();
            size_t sent = 0;
            for (size_t tries = 0;; ++tries) {
                attempt result = exchange(url, body, text, sent);
                if (result.kind == outcome::answered || result.kind == outcome::failed_now) {
                    // The service answered: whatever was wrong with this text, it is up.
                    if (state_ == service_state::down && options_.on_back)
                        options_.on_back();
                    state_ = service_state::up;
                    if (result.kind == outcome::answered)
                        return result.text;
                    throw service_error(result.text);
                }
                if (result.kind == outcome::transient && tries < retries) {
                    const auto asked = std::min(result.retry_after, options_.retry_after_cap);
                    const auto pause = std::max(options_.retry_pauses[tries], asked);
                    if (asked > options_.retry_pauses[tries] && options_.on_retry_wait)
                        options_.on_retry_wait(pause);
                    std::this_thread::sleep_for(pause);
                    continue;
                }
                if (sent > 1)
                    result.text =
                        sentence(VELMORA_TR("service", "%1 after %2 attempts"), {result.text, std::to_string(sent)});
                judge_service(result.text, started, std::min(result.retry_after, options_.retry_after_cap));
                if (state_ != service_state::down)
                    throw service_error(result.text);
                break; // the next probe
            }
        }
    }

    static long long seconds(std::chrono::milliseconds span)
    {
        return std::chrono::duration_cast<std::chrono::seconds>(span + std::chrono::milliseconds(500)).count();
    }

    // One text that fails may be the text's fault (one the service chokes on); two in a row are the service's.
    // Then requests pause and a probe follows every probe_every (sooner when the service said when to come back)
    // until one is answered or the service has been silent for give_up_after: a service that answers now and
    // then keeps the job going, and one that stays down costs the job about that long, not a wait per text.
    void judge_service(const std::string& failure, clock_type::time_point started, std::chrono::milliseconds come_back)
    {
        last_failure_ = failure;
        const auto now = clock_type::now();
        if (state_ == service_state::up) {
            state_ = service_state::suspect;
            silent_since_ = started;
            return;
        }
        const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(now - silent_since_);
        if (silent >= options_.give_up_after) {
            state_ = service_state::given_up;
            given_up_after_ = silent;
            if (options_.on_give_up)
                options_.on_give_up(silent, failure);
            return;
        }
        const bool pausing_now = state_ == service_state::suspect;
        state_ = service_state::down;
        auto wait = options_.probe_every;
        if (come_back > std::chrono::milliseconds(0))
            wait = std::min(wait, come_back);
        // The last probe comes when the patience runs out, not a whole wait after it.
        wait = std::min(wait, options_.give_up_after - silent);
        if (pausing_now && options_.on_pause)
            options_.on_pause(wait, failure);
        next_probe_ = now + wait;
    }

    // One request and its answer. A kept connection that fails the exchange is no verdict on the service (a
    // network change, a NAT box or proxy that forgot it, stray bytes of an earlier answer): the request goes once
    // more on a new connection, whose outcome counts. sent counts the requests that went out.
    attempt exchange(const std::string& url, const std::string& body, const std::string& text, size_t& sent)
    {
        const size_t limit = answer_limit(text);
        const http_response response = session_.request(url, body, limit, false);
        sent += response.request_sent ? 1 : 0;
        attempt result = classify(response, limit, text);
        if (result.blame_connection && response.reused_connection) {
            const http_response again = session_.request(url, body, limit, true);
            sent += again.request_sent ? 1 : 0;
            result = classify(again, limit, text);
        }
        return result;
    }

public:
    void start_afresh() { state_ = service_state::up; }

private:
    // up: the last text was answered; suspect: it failed for a reason not its own; down: two in a row did, probes
    // follow; given_up: the service stayed silent past the patience, no more requests in this job.
    enum class service_state
    {
        up,
        suspect,
        down,
        given_up
    };

    web_client_options options_;
    curl_session session_;
    service_state state_ = service_state::up;
    clock_type::time_point silent_since_{}; // the start of the first failed text of the streak
    clock_type::time_point next_probe_{};
    std::chrono::milliseconds given_up_after_{0};
    std::string last_failure_;
};

} // namespace

std::string service_address(const std::string& given)
{
    const auto refuse = [&given](const char* context, const char* source) {
        return service_error(sentence(context, source, {printable(given, false)}));
    };
    if (std::any_of(given.begin(), given.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; }))
        throw refuse(VELMORA_TR("service", "\"%1\" holds a blank or a control character: give the service as "
                                           "http://HOST:PORT or https://HOST"));
    std::string address = given;
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    const size_t scheme_end = address.find("://");
    const std::string scheme = scheme_end == std::string::npos ? "" : lower_ascii(address.substr(0, scheme_end));
    if (scheme != "http" && scheme != "https")
        throw refuse(VELMORA_TR("service", "\"%1\" is not a web address: give the service as http://HOST:PORT or "
                                           "https://HOST"));
    if (address.find_first_of("?#") != std::string::npos)
        throw refuse(VELMORA_TR("service", "\"%1\" has a query or a fragment: give the service's base address "
                                           "alone, as http://HOST:PORT or https://HOST"));
    const size_t host_start = scheme_end + 3;
    std::string authority = address.substr(host_start, address.find('/', host_start) - host_start);
    if (const size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    // The port follows the last ":" outside an IPv6 address's brackets.
    const size_t bracket = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    const bool has_port = colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
    const std::string host = has_port ? authority.substr(0, colon) : authority;
    if (host.empty() || host == "[]")
        throw refuse(VELMORA_TR("service", "\"%1\" names no host: give the service as http://HOST:PORT or "
                                           "https://HOST"));
    if (has_port) {
        const std::string port = authority.substr(colon + 1);
        const bool digits = !port.empty() && port.size() <= 5 &&
                            std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || std::stoi(port) < 1 || std::stoi(port) > 65535)
            throw refuse(VELMORA_TR("service", "\"%1\" has no valid port: a port is a number from 1 to 65535"));
    }
    return address;
}

web_client make_web_client(web_client_options options)
{
    auto client = std::make_shared<web_translator>(std::move(options));
    return {[client](const std::string& text, const std::string& source, const std::string& target) {
                return client->translate(text, source, target);
            },
            [client] { client->start_afresh(); }};
}

translate_function make_web_translator(web_client_options options)
{
    return make_web_client(std::move(options)).translate;
}

} // namespace velmora
