#include "system_settings.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(proxy_rules, the_proxy_list_serves_each_scheme)
{
    struct case_row
    {
        std::string list;
        std::string scheme;
        std::string expected;
    };
    const std::vector<case_row> rows = {
        {"proxy.corp:8080", "https", "proxy.corp:8080"},
        {"http=web:80;https=secure:443", "https", "secure:443"},
        {"http=web:80;https=secure:443", "http", "web:80"},
        {"HTTPS=secure:443 ftp=files:21", "https", "secure:443"},
        {"ftp=files:21", "https", ""},
        {"ftp=files:21;every:3128", "https", "every:3128"},
        {"", "https", ""},
        {"https=;p:1", "https", "p:1"}, // an empty entry names no proxy; the list goes on
        {"socks=gate:1080", "https", "socks5://gate:1080"},
        {"socks=gate:1080;https=secure:443", "https", "secure:443"},
        {"socks=gate:1080 every:3128", "http", "every:3128"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(proxy_for_scheme(row.list, row.scheme), row.expected) << row.list << " " << row.scheme;
}

TEST(proxy_rules, the_bypass_list_exempts_its_hosts)
{
    struct case_row
    {
        std::string url;
        std::string bypass;
        bool exempt;
    };
    const std::vector<case_row> rows = {
        {"https://translate.googleapis.com", "", false},
        {"https://translate.googleapis.com", "*.googleapis.com", true},
        {"https://Translate.GoogleAPIs.com/x", "*.googleapis.com", true},
        {"https://translate.googleapis.com", "*.example.com;*.corp", false},
        {"https://translate.googleapis.com", "https://translate.googleapis.com:443", true},
        {"https://intranet", "<local>", true},
        {"https://intranet.corp", "<local>", false},
        {"http://10.1.2.3", "10.*", true},
        {"http://127.0.0.1:8080", "", true},
        {"http://localhost", "", true},
        {"http://127.0.0.1", "<-loopback>", false},
        {"http://[::1]:8080/x", "", true},
        {"http://[::1]", "", true},
        {"http://[::1]:8080", "<-loopback>", false},
        {"http://[fe80::1]:8080", "[fe80::*]", true},
        {"http://[fe80::1]:8080", "fe80::*", true},
        {"http://mirror.corp:8080", "*:8080", true},
        {"https://translate.googleapis.com", "*:8080", false},
        {"http://mirror.corp", "mirror.corp:80", true},
        {"https://mirror.corp", "mirror.corp:80", false},
        {"http://user@mirror.corp:81", "mirror.corp:81", true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(bypasses_proxy(authority_of(row.url), row.bypass), row.exempt) << row.url << " / " << row.bypass;
}

} // namespace
} // namespace velmora
