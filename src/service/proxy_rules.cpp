#include "ascii.hpp"
#include "system_settings.hpp"

#include <algorithm>
#include <vector>

namespace velmora {
namespace {

std::vector<std::string> entries(const std::string& list, const char* separators)
{
    std::vector<std::string> result;
    size_t at = 0;
    while (at < list.size()) {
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
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool is_loopback(const std::string& host)
{
    return host == "localhost" || host.rfind("127.", 0) == 0 || host == "[::1]" || host == "::1";
}

} // namespace

std::string proxy_for_scheme(const std::string& proxy_list, const std::string& scheme)
{
    std::string for_every_scheme;
    for (const std::string& entry : entries(proxy_list, "; \t")) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            if (for_every_scheme.empty())
                for_every_scheme = entry;
        } else if (lower_ascii(entry.substr(0, equals)) == lower_ascii(scheme)) {
            return entry.substr(equals + 1);
        }
    }
    return for_every_scheme;
}

bool bypasses_proxy(const std::string& host, const std::string& bypass_list)
{
    const std::string name = lower_ascii(host);
    bool loopback_exempt = true;
    for (std::string entry : entries(lower_ascii(bypass_list), "; \t,")) {
        if (entry == "<-loopback>") {
            loopback_exempt = false;
            continue;
        }
        if (entry == "<local>") {
            if (name.find('.') == std::string::npos && name.find(':') == std::string::npos)
                return true;
            continue;
        }
        // An entry may carry a scheme or a port; the host decides.
        if (const size_t scheme_end = entry.find("://"); scheme_end != std::string::npos)
            entry.erase(0, scheme_end + 3);
        if (const size_t colon = entry.rfind(':'); colon != std::string::npos && entry.find(']') == std::string::npos)
            entry.erase(colon);
        if (matches(entry, name))
            return true;
    }
    return loopback_exempt && is_loopback(name);
}

} // namespace velmora
