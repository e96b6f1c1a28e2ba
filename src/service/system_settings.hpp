#pragma once

#include <string>

namespace velmora {

// Whether TLS checks certificates against the system's own store (Windows) rather than libcurl's bundle.
bool use_system_certificate_store();

// The proxy the system's settings give for url ("host:port", or "scheme://host:port"), or "" to leave the choice
// to libcurl: no system setting, a direct connection, or a proxy variable in the environment, which wins.
std::string system_proxy_for(const std::string& url);

// The proxy a list in the Windows form gives for a scheme: "host:port" for every scheme, or entries such as
// "http=host:port;https=host:port" separated by ";" or blanks; a "socks=host:port" entry serves as a SOCKS5 proxy
// when nothing else does. "" when none serves the scheme.
std::string proxy_for_scheme(const std::string& proxy_list, const std::string& scheme);

// The host of a url, lower case and without IPv6 brackets, and its port, the scheme's own when none is given.
struct url_authority
{
    std::string host;
    std::string port;
};
url_authority authority_of(const std::string& url);

// Whether the target is exempt from the proxy by a bypass list in the Windows form: entries separated by ";", "*"
// as a wildcard, a port that must match when an entry names one, "<local>" for every name without a dot.
// Loopback addresses are exempt unless "<-loopback>" is listed.
bool bypasses_proxy(const url_authority& target, const std::string& bypass_list);

// The proxy that a request to url goes through, as the user would recognise it (scheme, host and port, never a
// user name or password): the one given, else the environment's proxy variable for the scheme as libcurl reads
// it, unless NO_PROXY exempts the host. "" for a direct connection.
std::string proxy_to_name(const std::string& url, const std::string& given_proxy);

} // namespace velmora
