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
    };
    for (const auto& row : rows)
        EXPECT_EQ(proxy_for_scheme(row.list, row.scheme), row.expected) << row.list << " " << row.scheme;
}

TEST(proxy_rules, the_bypass_list_exempts_its_hosts)
{
    struct case_row
    {
        std::string host;
        std::string bypass;
        bool exempt;
    };
    const std::vector<case_row> rows = {
        {"translate.googleapis.com", "", false},
        {"translate.googleapis.com", "*.googleapis.com", true},
        {"Translate.GoogleAPIs.com", "*.googleapis.com", true},
        {"translate.googleapis.com", "*.example.com;*.corp", false},
        {"translate.googleapis.com", "https://translate.googleapis.com:443", true},
        {"intranet", "<local>", true},
        {"intranet.corp", "<local>", false},
        {"10.1.2.3", "10.*", true},
        {"127.0.0.1", "", true},
        {"localhost", "", true},
        {"127.0.0.1", "<-loopback>", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(bypasses_proxy(row.host, row.bypass), row.exempt) << row.host << " / " << row.bypass;
}

} // namespace
} // namespace velmora
