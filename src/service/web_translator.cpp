#include "curl_session.hpp"
#include "system_settings.hpp"
#include "translation_client.hpp"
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

// The text with every blank and control character left out: the service drops blanks around sentences.
std::string without_blanks(const std::string& text)
{
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        if (static_cast<unsigned char>(c) > ' ')
            kept += c;
    }
    return kept;
}

struct translation_answer
{
    std::string translation;
    bool for_other_text = false; // the originals it echoes are not the text that was sent
};

// Joins element 0 of every segment; a null segment list is an empty translation. Element 1 of a segment echoes
// the original, which tells an answer to this text from one meant for another request.
translation_answer parse_answer(const std::string& body, const std::string& text)
{
    auto root = nlohmann::json::parse(body, nullptr, false);
    if (root.is_discarded())
        throw service_error("the service answered with something that is not JSON (" +
                            body.substr(0, std::min<size_t>(body.size(), 60)) + "...)");
    if (!root.is_array() || root.empty())
        throw service_error("the service's answer is not a translation (unexpected JSON shape)");
    const auto& segments = root[0];
    if (segments.is_null())
        return {};
    if (!segments.is_array())
        throw service_error("the service's answer is not a translation (unexpected JSON shape)");
    translation_answer answer;
    std::string originals;
    bool any_text = false;
    bool any_original = false;
    for (const auto& segment : segments) {
        if (!segment.is_array() || segment.empty())
            continue;
        if (segment[0].is_string()) {
            answer.translation += segment[0].get<std::string>();
            any_text = true;
        }
        if (segment.size() > 1 && segment[1].is_string()) {
            originals += segment[1].get<std::string>();
            any_original = true;
        }
    }
    // Segments without one string among them are no translation: "()" must not stand in for one.
    if (!any_text)
        throw service_error("the service's answer holds no translated text (unexpected JSON shape)");
    answer.for_other_text = any_original && without_blanks(originals) != without_blanks(text);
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
        return {outcome::failed_now, "the translation service's answer was larger than " + std::to_string(limit) +
                                         " bytes, far beyond any translation of the text: refused"};
    switch (response.failure) {
    case transport_failure::none:
        break;
    case transport_failure::lost:
        return {outcome::transient, "could not reach the translation service: " + response.transport_error, {}, true};
    case transport_failure::unreachable:
        return {
            outcome::failed_for_good, "could not reach the translation service: " + response.transport_error, {}, true};
    case transport_failure::unreadable:
        return {outcome::failed_now,
                "could not read the translation service's answer: " + response.transport_error,
                {},
                true};
    }
    const long status = response.status;
    const std::string code = std::to_string(status);
    if (status == 200) {
        try {
            translation_answer answer = parse_answer(response.body, text);
            return {outcome::answered, std::move(answer.translation), {}, answer.for_other_text};
        } catch (const std::exception& e) {
            return {outcome::failed_now, e.what()};
        }
    }
    if (status >= 300 && status < 400) {
        if (response.location.find("/sorry/") != std::string::npos)
            return {outcome::failed_for_good,
                    "the translation service blocked this network (redirect to its /sorry/ page)"};
        return {outcome::failed_now,
                "the translation service answered with an unexpected redirect (HTTP " + code + ")"};
    }
    if (status == 429 && response.body.find("unusual traffic") != std::string::npos)
        return {outcome::failed_for_good,
                "the translation service blocked this network for unusual traffic (HTTP 429); "
                "try again later"};
    if (status == 429 || status == 500 || status == 502 || status == 503 || status == 504)
        return {outcome::transient, "the translation service is overloaded (HTTP " + code + ")",
                parse_retry_after(response.retry_after)};
    if (status == 400 || status == 414)
        return {outcome::failed_now, "the translation service refused the request (HTTP " + code +
                                         "): unknown language code or text too long"};
    return {outcome::failed_now, "the translation service answered HTTP " + code};
}

class web_translator
{
public:
    explicit web_translator(web_client_options options)
        : options_(std::move(options)),
          session_(options_.connect_timeout, options_.request_timeout, system_proxy_for(options_.base_url))
    {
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
        const bool probing = cooling_down_since_failure_;
        if (probing && clock_type::now() < cool_until_)
            throw service_error(last_failure_ + " (requests paused after that failure; the service is tried "
                                                "again shortly)");
        std::string url = options_.base_url + "/translate_a/single?client=gtx&sl=" + percent_encode(source) +
                          "&tl=" + percent_encode(target) + "&dt=t&ie=UTF-8&oe=UTF-8";
        std::string encoded = percent_encode(text);
        std::string body;
        if (encoded.size() < post_threshold)
            url += "&q=" + encoded;
        else
            body = "q=" + encoded;

        // A probe after a cool-down gets one attempt: a service still down is not hammered.
        const size_t retries = probing ? 0 : options_.retry_pauses.size();
        for (size_t tries = 0;; ++tries) {
            attempt result = exchange(url, body, text);
            if (result.kind == outcome::answered) {
                cooling_down_since_failure_ = false;
                return result.text;
            }
            if (result.kind == outcome::failed_now)
                throw service_error(result.text);
            if (result.kind == outcome::transient && tries < retries) {
                auto pause =
                    std::max(options_.retry_pauses[tries], std::min(result.retry_after, options_.retry_after_cap));
                std::this_thread::sleep_for(pause);
                continue;
            }
            if (result.kind == outcome::transient && retries > 0)
                result.text += " after " + std::to_string(retries + 1) + " attempts";
            last_failure_ = result.text;
            cooling_down_since_failure_ = true;
            cool_until_ = clock_type::now() + options_.cool_down;
            throw service_error(result.text);
        }
    }

    // One request and its answer. A kept connection that fails the exchange is no verdict on the service (a
    // network change, a NAT box or proxy that forgot it, stray bytes of an earlier answer): the request goes once
    // more on a new connection, whose outcome counts.
    attempt exchange(const std::string& url, const std::string& body, const std::string& text)
    {
        const size_t limit = answer_limit(text);
        const http_response response = session_.request(url, body, limit, false);
        attempt result = classify(response, limit, text);
        if (result.blame_connection && response.reused_connection)
            result = classify(session_.request(url, body, limit, true), limit, text);
        return result;
    }

    web_client_options options_;
    curl_session session_;
    bool cooling_down_since_failure_ = false;
    clock_type::time_point cool_until_{};
    std::string last_failure_;
};

} // namespace

translate_function make_web_translator(web_client_options options)
{
    auto client = std::make_shared<web_translator>(std::move(options));
    return [client](const std::string& text, const std::string& source, const std::string& target) {
        return client->translate(text, source, target);
    };
}

} // namespace velmora
