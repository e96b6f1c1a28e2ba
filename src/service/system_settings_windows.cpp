/*
 * Finds the proxy that the Windows user settings give for a url, by way of WinHTTP. The order
 * decides: a proxy variable in the environment ends the search, then automatic configuration is
 * asked, and only if that gives no answer do the manual proxy and its bypass list count. Both
 * kinds of answer pass through proxy_for_scheme, which picks the entry for the url's scheme.
 */
#include "system_settings.hpp"
#include "wide_text.hpp"

#include <windows.h>
#include <winhttp.h>

#include <cstdlib>
#include <memory>

namespace velmora {
namespace {

// The strings WinHTTP hands over are ours to free with GlobalFree.
struct global_string
{
    wchar_t* text = nullptr;
    global_string() = default;
    // A copy would hold the same pointer, and the second destructor would free it again.
    global_string(const global_string&) = delete;
    global_string& operator=(const global_string&) = delete;
    ~global_string()
    {
        if (text)
            GlobalFree(text);
    }
    std::string utf8() const { return text ? wide_to_utf8(text) : std::string(); }
};

// Owns the three strings of the WinHTTP structure, so that every return from system_proxy_for
// frees them.
struct ie_proxy_config
{
    BOOL auto_detect = FALSE;
    global_string auto_config_url;
    global_string proxy;
    global_string bypass;
};

struct internet_handle_closer
{
    void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};

// One variable with a value is enough, whatever the url's scheme; an empty one counts as unset.
bool proxy_variable_set()
{
    for (const wchar_t* name : {L"https_proxy", L"http_proxy", L"all_proxy"}) {
        const wchar_t* value = _wgetenv(name); // Windows' environment ignores case
        if (value && *value)
            return true;
    }
    return false;
}

// What an automatic configuration (a script's address, or auto-detection) says for the url; false when it says
// nothing, so the manual setting applies.
bool automatic_proxy(const ie_proxy_config& config, const std::wstring& url, std::string& proxy)
{
    std::unique_ptr<void, internet_handle_closer> session(
        WinHttpOpen(L"Velmora", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session)
        return false;
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (config.auto_config_url.text) {
        options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = config.auto_config_url.text;
    }
    if (config.auto_detect) {
        // Added to the flags, not assigned, since a script address and auto-detection may both be
        // configured.
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    // Lets WinHTTP log on with the user's credentials if the server holding the script asks for
    // them.
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info{};
    if (!WinHttpGetProxyForUrl(session.get(), url.c_str(), &options, &info))
        return false;
    global_string list;
    global_string bypass;
    list.text = info.lpszProxy;
    // Held only so that it is freed.
    bypass.text = info.lpszProxyBypass;
    // A script answers for this very url: its bypass rules are already applied.
    if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY)
        proxy = list.utf8();
    // True with proxy left empty means a direct connection, which the caller must not replace with
    // the manual setting.
    return true;
}

} // namespace

bool use_system_certificate_store()
{
    return true;
}

std::string system_proxy_for(const std::string& url)
{
    if (proxy_variable_set())
        return {};
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG raw{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&raw))
        return {};
    // Takes over the strings before any further return, as raw itself frees nothing.
    ie_proxy_config config;
    config.auto_detect = raw.fAutoDetect;
    config.auto_config_url.text = raw.lpszAutoConfigUrl;
    config.proxy.text = raw.lpszProxy;
    config.bypass.text = raw.lpszProxyBypass;

    const size_t scheme_end = url.find("://");
    const std::string scheme = scheme_end == std::string::npos ? "https" : url.substr(0, scheme_end);
    std::string proxy;
    // An empty answer from the script also ends here: proxy_for_scheme finds no entry in it and
    // returns "".
    if ((config.auto_detect || config.auto_config_url.text) && automatic_proxy(config, utf8_to_wide(url), proxy))
        return proxy_for_scheme(proxy, scheme);
    if (!config.proxy.text)
        return {};
    // The manual bypass list is checked only on this path.
    if (bypasses_proxy(authority_of(url), config.bypass.utf8()))
        return {};
    return proxy_for_scheme(config.proxy.utf8(), scheme);
}

} // namespace velmora
