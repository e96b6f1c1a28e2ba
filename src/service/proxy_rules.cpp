/*
 * Works out from strings and environment variables whether a url goes through a proxy, and through
 * which. authority_of reduces a url to a lower-case host without brackets and a port;
 * bypasses_proxy and the NO_PROXY check compare that host with list entries, so both depend on
 * this form. proxy_for_scheme picks one address out of a proxy list, while proxy_to_name yields a
 * text for display with the login details cut out. Nothing is kept between calls.
 */
#include "ascii.hpp"
#include "system_settings.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace velmora {
namespace {

// Each character of separators ends an entry and empty entries are skipped: "a;; b" split at "; "
// gives "a" and "b".
std::vector<std::string> entries(const std::string& list, const char* separators)
{
    std::vector<std::string> result;
    size_t at = 0;
    while (at < list.size()) {
        // Without a further separator find_first_of gives npos; min turns it into the list's
        // length, as end + 1 would otherwise wrap to 0 and the loop would start over.
        const size_t end = std::min(list.find_first_of(separators, at), list.size());
        if (end > at)
            result.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return result;
}

// "*" stands for any run of characters; the rest compares without case.
bool matches(const std::string& pattern, const std::string& text)
{
    // Characters are compared exactly here; bypasses_proxy puts names and patterns into lower case
    // beforehand.
    size_t p = 0;
    size_t t = 0;
    size_t star = std::string::npos;
    size_t resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            // On a mismatch the last "*" swallows one more character and matching resumes behind
            // it: "*b" against "abb" runs out of pattern after the first "b", retries from the
            // second and succeeds.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // Stars left at the end may stand for nothing, so "a*" matches "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool is_loopback(const std::string& host)
{
    return host == "localhost" || host.rfind("127.", 0) == 0 || host == "::1";
}

// A host less the brackets of an IPv6 address.
std::string bare_host(const std::string& host)
{
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

// Splits "host", "host:port", "[v6]", "[v6]:port" or a bare IPv6 address; port "" when none is given.
void split_host_port(const std::string& text, std::string& host, std::string& port)
{
    port.clear();
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        // Without a closing bracket the whole text becomes the host, and bare_host then leaves it
        // unchanged.
        host = text.substr(0, close == std::string::npos ? text.size() : close + 1);
        if (close != std::string::npos && close + 1 < text.size() && text[close + 1] == ':')
            port = text.substr(close + 2);
    } else if (const size_t colon = text.find(':'); colon != std::string::npos && colon == text.rfind(':')) {
        // Only a lone colon sets off a port; in "::1" the first and last colon differ, so that
        // text stays whole.
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    } else {
        host = text; // no port, or an IPv6 address without brackets
    }
    host = bare_host(host);
}

} // namespace

url_authority authority_of(const std::string& url)
{
    const size_t scheme_end = url.find("://");
    const std::string scheme = scheme_end == std::string::npos ? "https" : lower_ascii(url.substr(0, scheme_end));
    const size_t start = scheme_end == std::string::npos ? 0 : scheme_end + 3;
    // With no path, query or fragment the count is far too large, and substr stops at the url's
    // end.
    std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
    // The last "@" counts, so a password that itself contains one is dropped whole.
    if (const size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    url_authority result;
    std::string port;
    split_host_port(authority, result.host, port);
    result.host = lower_ascii(result.host);
    // Only "http" gives 80; a url without a scheme was taken as https above and gets 443.
    result.port = port.empty() ? (scheme == "http" ? "80" : "443") : port;
    return result;
}

std::string proxy_for_scheme(const std::string& proxy_list, const std::string& scheme)
{
    std::string for_every_scheme;
    std::string socks;
    for (const std::string& entry : entries(proxy_list, "; \t")) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            if (for_every_scheme.empty())
                for_every_scheme = entry;
            continue;
        }
        const std::string kind = lower_ascii(entry.substr(0, equals));
        std::string address = entry.substr(equals + 1);
        if (address.empty())
            continue; // "https=" names no proxy; the rest of the list still counts
        // The scheme's own entry wins wherever it stands, while the two fallbacks wait for the end
        // of the list: "socks=s:1080;p:8080" gives "p:8080".
        if (kind == lower_ascii(scheme))
            return address;
        if (kind == "socks" && socks.empty())
            socks = "socks5://" + address;
    }
    return for_every_scheme.empty() ? socks : for_every_scheme;
}

bool bypasses_proxy(const url_authority& target, const std::string& bypass_list)
{
    const std::string name = lower_ascii(target.host);
    // Applied only after the loop, because "<-loopback>" may stand anywhere in the list. It
    // withdraws just the built-in exemption: an entry "localhost" still matches.
    bool loopback_exempt = true;
    for (std::string entry : entries(lower_ascii(bypass_list), "; \t,")) {
        if (entry == "<-loopback>") {
            loopback_exempt = false;
            continue;
        }
        if (entry == "<local>") {
            // An IPv6 address has no dot either; the colon test keeps it from passing as a local
            // name.
            if (name.find('.') == std::string::npos && name.find(':') == std::string::npos)
                return true;
            continue;
        }
        // An entry may carry a scheme, which is not compared, and a port, which must match.
        if (const size_t scheme_end = entry.find("://"); scheme_end != std::string::npos)
            entry.erase(0, scheme_end + 3);
        std::string host;
        std::string port;
        split_host_port(entry, host, port);
        if (matches(host, name) && (port.empty() || matches(port, target.port)))
            return true;
    }
    return loopback_exempt && is_loopback(name);
}

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    // Callers can't tell an unset variable from an empty one, and getenv's null never reaches
    // std::string.
    return value ? value : "";
}

// NO_PROXY as libcurl reads it: "*", or names and domains separated by commas, each matching itself and the names
// below it.
bool exempt_by_no_proxy(const std::string& host)
{
    std::string list = environment("no_proxy");
    if (list.empty())
        list = environment("NO_PROXY");
    for (std::string entry : entries(list, ", ")) {
        entry = lower_ascii(bare_host(entry));
        if (!entry.empty() && entry.front() == '.')
            entry.erase(0, 1);
        if (entry == "*" || entry == host ||
            (host.size() > entry.size() && host.compare(host.size() - entry.size(), entry.size(), entry) == 0 &&
             host[host.size() - entry.size() - 1] == '.'))
            return true;
    }
    return false;
}

} // namespace

std::string proxy_to_name(const std::string& url, const std::string& given_proxy)
{
    std::string proxy = given_proxy;
    // A given proxy is named as it is, without a look at NO_PROXY or the other variables.
    if (proxy.empty()) {
        const url_authority target = authority_of(url);
        if (exempt_by_no_proxy(target.host))
            return {};
        const bool https = lower_ascii(url.substr(0, 6)) == "https:";
        // libcurl reads http_proxy in lower case only: the upper-case form may be set by a web server's CGI.
        for (const char* name : https ? std::vector<const char*>{"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}
                                      : std::vector<const char*>{"http_proxy", "all_proxy", "ALL_PROXY"}) {
            proxy = environment(name);
            if (!proxy.empty())
                break;
        }
    }
    // A password in the proxy's address is never shown.
    const size_t scheme_end = proxy.find("://");
    const size_t start = scheme_end == std::string::npos ? 0 : scheme_end + 3;
    const size_t end = proxy.find_first_of("/?#", start);
    const size_t at = proxy.rfind('@', end);
    if (at != std::string::npos && at >= start)
        proxy.erase(start, at + 1 - start);
    return proxy;
}

} // namespace velmora
