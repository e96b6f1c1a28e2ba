#include "translation_client.hpp"

#include "test_http_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::http_answer;
using testing::http_request;

// A stand-in for the translation endpoint on 127.0.0.1 whose answer each test scripts.
class fake_service
{
public:
    using handler = std::function<void(const http_request&, http_answer&)>;

    explicit fake_service(handler answer)
        : answer_(std::move(answer)), server_([this](const http_request& request, http_answer& response) {
              record(request);
              if (request.path == "/translate_a/single")
                  answer_(request, response);
              else
                  response.status = 404;
          })
    {
    }

    std::string url() const { return server_.url(); }
    int requests() const { return requests_; }
    int posts() const { return posts_; }
    size_t connections()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return connections_.size();
    }
    http_request last()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return last_;
    }

private:
    void record(const http_request& request)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++requests_;
        posts_ += request.method == "POST" ? 1 : 0;
        connections_.insert(request.connection);
        last_ = request;
    }

    handler answer_;
    std::mutex mutex_;
    std::atomic<int> requests_{0};
    std::atomic<int> posts_{0};
    std::set<int> connections_;
    http_request last_;
    testing::test_http_server server_; // last: it stops before what its handler uses goes
};

web_client_options quick(const fake_service& service)
{
    web_client_options options;
    options.base_url = service.url();
    options.connect_timeout = 1000ms;
    options.request_timeout = 1500ms;
    options.retry_pauses = {10ms, 20ms, 40ms};
    options.retry_after_cap = 50ms;
    options.probe_every = 300ms;
    options.give_up_after = 2s;
    return options;
}

void answer_json(http_answer& response, const std::string& body)
{
    response.set_content(body, "application/json; charset=utf-8");
}

std::string json_escaped(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        if (c == '\n') {
            escaped += "\\n";
            continue;
        }
        escaped += c;
    }
    return escaped;
}

// The answer for text as one segment, "<text>", with its original echoed as the real service does.
std::string echo_body(const std::string& text)
{
    return "[[[\"<" + json_escaped(text) + ">\",\"" + json_escaped(text) + "\",null,null,1]],null,\"en\"]";
}

void echo(const http_request& request, http_answer& response)
{
    answer_json(response, echo_body(request.param("q")));
}

TEST(web_translator, joins_the_segments_of_real_answers)
{
    struct case_row
    {
        std::string text;
        std::string body;
        std::string expected;
    };
    const std::vector<case_row> rows = {
        {"First. Second.", R"([[["Primero. ","First. ",null,null,1],["Segundo.","Second.",null,null,1]],null,"en"])",
         "Primero. Segundo."},
        {"line one\nline two",
         R"([[["línea uno\n","line one\n",null,null,1],[null,null,"lain wan"],["línea dos","line two"]],null,"en"])",
         "línea uno\nlínea dos"},
        {"I just",
         "[[[\"我只想在你心中发火\",\"I "
         "just\",null,null,3,null,null,[[]\n]\n,[[[\"b3ad\",\"en_zh.md\"]\n]\n]\n]\n]\n,null,"
         "\"en\",null,null,null,1.0,[]\n,[[\"en\"]\n,null,[1.0]\n,[\"en\"]\n]\n]",
         "我只想在你心中发火"},
        {"x", R"([[["\u003cb\u003e 😀 שלום","x"]],null,"en"])", "<b> 😀 שלום"},
        {" ", R"([null,null,"en",null,null,null,0,[],[["en"],null,[0],["en"]]])", ""},
    };
    std::string body;
    fake_service service([&](const http_request&, http_answer& response) { answer_json(response, body); });
    auto translate = make_web_translator(quick(service));
    for (const auto& row : rows) {
        body = row.body;
        EXPECT_EQ(translate(row.text, "auto", "zh-cn"), row.expected) << row.body;
    }
    const http_request request = service.last();
    EXPECT_EQ(request.param("client"), "gtx");
    EXPECT_EQ(request.param("sl"), "auto");
    EXPECT_EQ(request.param("tl"), "zh-cn");
    EXPECT_EQ(request.param("dt"), "t");
    EXPECT_NE(request.header("User-Agent").find("Mozilla/5.0"), std::string::npos);
    EXPECT_FALSE(request.header("Accept-Encoding").empty());
}

TEST(web_translator, sends_any_text_intact_and_long_texts_by_post_in_pieces)
{
    fake_service service(echo);
    auto translate = make_web_translator(quick(service));
    const std::string tricky = "a&b+c#d%e=f\ng 漢字 😀 \"q\"";
    EXPECT_EQ(translate(tricky, "en", "fr"), "<" + tricky + ">");
    EXPECT_EQ(service.last().method, "GET");
    EXPECT_EQ(translate("", "en", "fr"), "");
    EXPECT_EQ(service.requests(), 1) << "an empty text needs no round trip";

    std::string sentence = "This sentence is rather long and ends here. ";
    std::string long_text;
    while (long_text.size() < 9000)
        long_text += sentence;
    const std::string answer = translate(long_text, "en", "fr");
    EXPECT_EQ(service.requests(), 4) << "9,000 characters go in three pieces";
    EXPECT_EQ(service.posts(), 2) << "the two long pieces go by POST";
    std::string joined;
    for (size_t at = 0; at < answer.size();) {
        size_t end = answer.find('>', at);
        joined += answer.substr(at + 1, end - at - 1);
        at = end + 1;
    }
    EXPECT_EQ(joined, long_text) << "the pieces cover the text";
    EXPECT_EQ(answer.find("><"), answer.find(". ><This") + 2) << "the first piece ends at a sentence end";
}

TEST(web_translator, reuses_one_connection_for_every_request)
{
    fake_service service(echo);
    auto translate = make_web_translator(quick(service));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(translate("n" + std::to_string(i), "en", "de"), "<n" + std::to_string(i) + ">");
    EXPECT_EQ(service.connections(), 1u);
}

std::string failure_of(const translate_function& translate)
{
    try {
        translate("hi", "en", "fr");
    } catch (const service_error& error) {
        return error.what();
    }
    return "no failure";
}

// The answer echo() gives, as the bytes of a whole HTTP answer with the head given.
std::string raw_echo(const http_request& request, const std::string& head)
{
    http_answer answer;
    echo(request, answer);
    return head + "Content-Length: " + std::to_string(answer.body.size()) + "\r\n\r\n" + answer.body;
}

TEST(web_translator, opens_a_new_connection_whenever_the_service_ends_one)
{
    struct case_row
    {
        std::string name;
        std::string head; // "" for a body that runs until the close
        bool hang_up;
    };
    const std::vector<case_row> rows = {
        {"HTTP/1.0 body until the close", "", true},
        {"Connection: close", "HTTP/1.1 200 OK\r\nConnection: close\r\n", true},
        // An idle connection closed by the service just as the next request goes out: sent again at once.
        {"kept-alive answer, then a silent hang-up", "HTTP/1.1 200 OK\r\n", true},
    };
    for (const auto& row : rows) {
        fake_service service([&](const http_request& request, http_answer& response) {
            if (row.head.empty()) {
                http_answer plain;
                echo(request, plain);
                response.raw = "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + plain.body;
            } else {
                response.raw = raw_echo(request, row.head);
            }
            response.hang_up = row.hang_up;
        });
        web_client_options options = quick(service);
        options.retry_pauses = {}; // no retry may hide a request that was lost
        auto translate = make_web_translator(options);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(translate("n" + std::to_string(i), "en", "de"), "<n" + std::to_string(i) + ">") << row.name;
        EXPECT_EQ(service.requests(), 5) << row.name;
        EXPECT_EQ(service.connections(), 5u) << row.name;
    }
}

TEST(web_translator, retries_an_answer_cut_off_and_fails_on_bytes_that_are_not_http)
{
    int calls = 0;
    fake_service cut([&](const http_request& request, http_answer& response) {
        if (++calls <= 2) {
            response.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n[[[\"half";
            response.hang_up = true;
            return;
        }
        echo(request, response);
    });
    EXPECT_EQ(make_web_translator(quick(cut))("hi", "en", "fr"), "<hi>");
    EXPECT_EQ(calls, 3);

    fake_service portal([](const http_request&, http_answer& response) {
        response.raw = "<html>Sign in to the hotel network</html>";
        response.hang_up = true;
    });
    const std::string message = failure_of(make_web_translator(quick(portal)));
    EXPECT_NE(message.find("could not read the translation service's answer: the answer is not HTTP"),
              std::string::npos)
        << message;
    EXPECT_EQ(portal.requests(), 1);
}

void set_environment(const char* name, const char* value)
{
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

TEST(web_translator, goes_through_the_proxy_of_the_environment)
{
    std::mutex mutex;
    std::vector<http_request> seen;
    testing::test_http_server proxy([&](const http_request& request, http_answer& response) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(request);
        }
        if (request.method == "CONNECT")
            response.status = 403; // this proxy tunnels nothing: the https request ends here
        else
            echo(request, response);
    });
    set_environment("http_proxy", proxy.url().c_str());
    set_environment("https_proxy", proxy.url().c_str());
    set_environment("no_proxy", nullptr);
    set_environment("NO_PROXY", nullptr);
    web_client_options options;
    options.base_url = "http://translate.invalid"; // only the proxy knows the way
    options.retry_pauses = {};
    auto translate = make_web_translator(options);
    std::string first;
    std::string second;
    try {
        first = translate("one", "en", "de");
        second = translate("two", "en", "de");
    } catch (const service_error& error) {
        first = error.what();
    }
    options.base_url = "https://translate.invalid";
    const std::string tunnelled = failure_of(make_web_translator(options));
    set_environment("http_proxy", nullptr);
    set_environment("https_proxy", nullptr);
    EXPECT_EQ(first, "<one>");
    EXPECT_EQ(second, "<two>");
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(seen.size(), 3u);
    // A plain http address goes to the proxy as a whole address; https through a tunnel.
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "http://translate.invalid/translate_a/single");
    EXPECT_EQ(seen[0].header("Host"), "translate.invalid");
    EXPECT_EQ(seen[1].connection, seen[0].connection) << "one kept connection to the proxy";
    EXPECT_EQ(seen[2].method, "CONNECT");
    EXPECT_EQ(seen[2].path, "translate.invalid:443");
    EXPECT_NE(tunnelled.find("could not reach the translation service"), std::string::npos) << tunnelled;
}

TEST(web_translator, retries_passing_overload_and_fails_at_once_on_refusals)
{
    struct case_row
    {
        int status;
        std::string body;
        int expected_calls;
        std::string message;
    };
    const std::vector<case_row> rows = {
        {503, "<html>busy</html>", 4, "HTTP 503) after 4 attempts"},
        {429, "<html>slow down</html>", 4, "HTTP 429) after 4 attempts"},
        {429, "<html>Our systems have detected unusual traffic from your computer network</html>", 1,
         "unusual traffic"},
        {400, "<html>Error 400 (Bad Request)!!1</html>", 1, "HTTP 400"},
        {414, "<html>too long</html>", 1, "HTTP 414"},
        {200, "<html><body>a portal page</body></html>", 1, "not JSON"},
        {200, R"({"data":{"translations":[]}})", 1, "unexpected JSON shape"},
        {200, R"([[["ok","ok"]],null,"en")", 1, "not JSON"},
        {200, R"([[[123]]])", 1, "holds no translated text"},
        {200, R"([[],null,"en"])", 1, "holds no translated text"},
        {302, "", 1, "/sorry/"},
    };
    for (const auto& row : rows) {
        fake_service service([&](const http_request&, http_answer& response) {
            response.status = row.status;
            if (row.status == 302)
                response.headers.emplace_back("Location", "https://www.google.com/sorry/index?continue=x");
            response.set_content(row.body, row.status == 200 && row.body[0] != '<' ? "application/json" : "text/html");
        });
        const std::string message = failure_of(make_web_translator(quick(service)));
        EXPECT_NE(message.find(row.message), std::string::npos) << row.status << " " << row.body << ": " << message;
        EXPECT_EQ(service.requests(), row.expected_calls) << row.status << " " << row.body;
    }

    int calls = 0;
    fake_service flaky([&](const http_request& request, http_answer& response) {
        if (++calls <= 2) {
            response.status = calls == 1 ? 503 : 502;
            response.headers.emplace_back("Retry-After", "1");
            return;
        }
        echo(request, response);
    });
    const auto started = std::chrono::steady_clock::now();
    web_client_options told = quick(flaky);
    std::vector<std::chrono::milliseconds> waits;
    told.on_retry_wait = [&waits](std::chrono::milliseconds wait) { waits.push_back(wait); };
    EXPECT_EQ(make_web_translator(told)("hi", "en", "fr"), "<hi>");
    EXPECT_EQ(calls, 3);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 900ms) << "Retry-After is capped";
    // Each wait the service asked for is told, at the length the client keeps to.
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{50ms, 50ms}));
}

#ifndef _WIN32 // the environment is set with POSIX calls
TEST(web_translator, a_service_out_of_reach_through_a_proxy_names_the_proxy_without_its_password)
{
    const auto keep = [](const char* name) {
        const char* value = std::getenv(name);
        return std::make_pair(std::string(name), value ? std::optional<std::string>(value) : std::nullopt);
    };
    const auto saved = {keep("http_proxy"), keep("no_proxy"), keep("NO_PROXY"), keep("all_proxy"), keep("ALL_PROXY")};
    for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    setenv("http_proxy", "http://user:secret@127.0.0.1:9", 1);
    web_client_options options;
    options.base_url = "http://127.0.0.1:8";
    options.connect_timeout = 1000ms;
    options.retry_pauses = {};
    const std::string message = failure_of(make_web_translator(options));
    EXPECT_NE(message.find("through the proxy http://127.0.0.1:9"), std::string::npos) << message;
    EXPECT_EQ(message.find("secret"), std::string::npos) << message;
    for (const auto& [name, value] : saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}
#endif

TEST(web_translator, an_endless_or_oversized_answer_fails_that_request_alone)
{
    bool endless = true;
    fake_service service([&](const http_request& request, http_answer& response) {
        if (!endless)
            return echo(request, response);
        // A proxy gone wrong: JSON-looking bytes without end, until the client hangs up.
        response.set_content("[[[\"" + std::string(64 * 1024, 'x'), "application/json");
        response.endless = true;
    });
    auto translate = make_web_translator(quick(service));
    const std::string message = failure_of(translate);
    EXPECT_NE(message.find("larger than 65664 bytes"), std::string::npos) << message;
    endless = false;
    EXPECT_EQ(translate("next", "en", "fr"), "<next>") << "the next run is translated: no pause after it";
    EXPECT_EQ(service.requests(), 2);
}

TEST(web_translator, a_stalled_answer_a_closed_port_or_a_wrong_address_fails_in_bounded_time)
{
    fake_service stalled([](const http_request&, http_answer& response) {
        std::this_thread::sleep_for(2500ms);
        response.set_content("[]", "application/json");
    });
    auto started = std::chrono::steady_clock::now();
    EXPECT_NE(failure_of(make_web_translator(quick(stalled))).find("could not reach"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2400ms);

    for (const char* address : {"http://127.0.0.1:9/x\r\nInjected: 1", "127.0.0.1:9", "http:///path"}) {
        web_client_options wrong = quick(stalled);
        wrong.base_url = address;
        EXPECT_NE(failure_of(make_web_translator(wrong)).find("is not a web address"), std::string::npos) << address;
    }

    web_client_options closed = quick(stalled);
    closed.base_url = "http://127.0.0.1:9"; // discard port: nothing listens there
    started = std::chrono::steady_clock::now();
    EXPECT_NE(failure_of(make_web_translator(closed)).find("could not reach the translation service"),
              std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

// Translates n0 to n<count - 1> one after the other; each result is the translation, or "failed: " and the reason.
std::vector<std::string> translate_all(const translate_function& translate, int count = 6)
{
    std::vector<std::string> results;
    for (int i = 0; i < count; ++i) {
        try {
            results.push_back(translate("n" + std::to_string(i), "en", "de"));
        } catch (const service_error& error) {
            results.push_back(std::string("failed: ") + error.what());
        }
    }
    return results;
}

// "Y" for each run translated as the echo fake answers it, "N" for each that failed.
std::string translated_mask(const std::vector<std::string>& results)
{
    std::string mask;
    for (size_t i = 0; i < results.size(); ++i)
        mask += results[i] == "<n" + std::to_string(i) + ">" ? 'Y' : 'N';
    return mask;
}

TEST(web_translator, a_kept_connection_gone_silent_costs_one_time_out_not_the_job)
{
    fake_service service([](const http_request& request, http_answer& response) {
        echo(request, response);
        response.silent = request.param("q") == "n2" && request.connection == 1;
    });
    const auto started = std::chrono::steady_clock::now();
    const auto results = translate_all(make_web_translator(quick(service)));
    const auto took = std::chrono::steady_clock::now() - started;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(results[i], "<n" + std::to_string(i) + ">");
    EXPECT_EQ(service.connections(), 2u) << "the request went again on a new connection";
    EXPECT_GE(took, 1500ms);
    EXPECT_LT(took, 2900ms) << "within one time-out";
}

TEST(web_translator, an_odd_answer_fails_its_run_alone)
{
    struct case_row
    {
        std::string name;
        std::string raw;
        std::string message;
    };
    const std::vector<case_row> rows = {
        {"204 that claims gzip", "HTTP/1.1 204 No Content\r\nContent-Encoding: gzip\r\n\r\n", "HTTP 204"},
        {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "not JSON"},
        {"undecodable gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd",
         "could not read the translation service's answer"},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n",
         "could not read the translation service's answer"},
        // Older libcurl reads the line as a status and the body then fails; newer refuses the answer.
        {"HTTP/2 status line on HTTP/1.1", "HTTP/2 200\r\nContent-Length: 2\r\n\r\n[]", "answer"},
    };
    for (const auto& row : rows) {
        fake_service service([&](const http_request& request, http_answer& response) {
            if (request.param("q") != "n1")
                return echo(request, response);
            response.raw = row.raw;
            response.hang_up = true; // an odd answer's framing leaves the connection unusable
        });
        const auto results = translate_all(make_web_translator(quick(service)));
        for (int i = 0; i < 6; ++i) {
            if (i == 1)
                EXPECT_NE(results[i].find(row.message), std::string::npos) << row.name << ": " << results[i];
            else
                EXPECT_EQ(results[i], "<n" + std::to_string(i) + ">") << row.name;
        }
    }
}

TEST(web_translator, bytes_after_an_answer_are_never_taken_for_the_next_one)
{
    struct case_row
    {
        std::string name;
        std::string stray_body;
        std::chrono::milliseconds delay;
        bool after_a_204;
    };
    const std::string null_answer = R"([null,null,"en",null,null,null,0,[],[["en"],null,[0],["en"]]])";
    const std::vector<case_row> rows = {
        {"with the answer", echo_body("INJECTED"), 0ms, false},
        {"50 ms after it, when the next request is out", echo_body("INJECTED"), 50ms, false},
        {"after a 204", echo_body("INJECTED"), 0ms, true},
        {"an answer that echoes nothing (a blank run's)", null_answer, 50ms, false},
        {"an answer to a text that differs by an inner blank", echo_body("n 2"), 50ms, false},
    };
    for (const auto& row : rows) {
        const std::string stray =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(row.stray_body.size()) + "\r\n\r\n" + row.stray_body;
        fake_service service([&](const http_request& request, http_answer& response) {
            echo(request, response);
            if (request.param("q") == "n1" && request.connection == 1) {
                if (row.after_a_204)
                    response.set_content("", "text/plain"), response.status = 204;
                response.stray = stray;
                response.stray_delay = row.delay;
            }
        });
        const auto results = translate_all(make_web_translator(quick(service)));
        for (int i = 0; i < 6; ++i) {
            if (i == 1 && row.after_a_204)
                EXPECT_NE(results[i].find("HTTP 204"), std::string::npos) << row.name << ": " << results[i];
            else
                EXPECT_EQ(results[i], "<n" + std::to_string(i) + ">") << row.name;
        }
    }

    // A proxy that replays the previous answer on every new connection: no run gets another run's translation.
    std::string previous;
    fake_service replaying([&](const http_request& request, http_answer& response) {
        answer_json(response, echo_body(previous));
        previous = request.param("q");
        response.hang_up = true;
    });
    EXPECT_EQ(translated_mask(translate_all(make_web_translator(quick(replaying)))), "NNNNNN");
}

TEST(web_translator, an_answer_is_taken_only_for_the_text_it_echoes)
{
    struct case_row
    {
        std::string name;
        std::string text;
        std::string body;
        std::string expected; // "refused" when the run keeps its text
    };
    const std::vector<case_row> rows = {
        {"the echo as sent", "n1", echo_body("n1"), "<n1>"},
        {"NBSP for a blank, decomposed form, blanks at the ends", "café  au lait",
         R"([[["<x>"," cafe\u0301\u00a0au lait ",null,null,1]],null,"fr"])", "<x>"},
        {"blanks dropped between sentences", "One.  Two.", R"([[["Uno.","One."],["Dos.","Two."]],null,"en"])",
         "Uno.Dos."},
        {"sentences without blanks", "你好。世界", R"([[["Hello. ","你好。"],["World","世界"]],null,"zh-CN"])",
         "Hello. World"},
        {"a blank between words missing", "w0 a b", echo_body("w0 ab"), "refused"},
        {"a blank between words added", "w0 ab", echo_body("w0 a b"), "refused"},
        {"another text", "n1", echo_body("n2"), "refused"},
        {"a text that only begins the same", "n1 and more", echo_body("n1"), "refused"},
        {"no echo", "n1", R"([[["<n1>"]],null,"en"])", "refused"},
        {"no translation for a text that is not blank", "n1", R"([null,null,"en"])", "refused"},
        {"no translation for a blank text", " \t ", R"([null,null,"en"])", ""},
        {"an empty translation of a text that is not blank", "n1", R"([[["","n1",null,null,1]],null,"en"])", "refused"},
        {"a blank translation of a text that is not blank", "n1", R"([[[" ","n1",null,null,1]],null,"en"])", "refused"},
    };
    std::string body;
    fake_service service([&](const http_request&, http_answer& response) { answer_json(response, body); });
    for (const auto& row : rows) {
        body = row.body;
        std::string result;
        try {
            result = make_web_translator(quick(service))(row.text, "auto", "de"); // a fresh connection each
        } catch (const service_error& error) {
            result = error.what();
            EXPECT_NE(result.find("not taken"), std::string::npos) << row.name << ": " << result;
            result = "refused";
        }
        EXPECT_EQ(result, row.expected) << row.name;
    }
}

TEST(web_translator, a_text_that_fails_for_good_costs_its_own_run_and_a_service_down_is_given_up_in_bounded_time)
{
    struct case_row
    {
        std::string name;
        std::function<void(const http_request&, int request_number, http_answer&)> answer;
        std::string translated; // "Y" per run translated, "N" per run that kept its text
        int pauses;             // console lines: requests pause
        int backs;              // the service answers again
        bool gives_up;
        std::string message; // in run n2's failure
    };
    const auto unusual_traffic = [](http_answer& response) {
        response.status = 429;
        response.set_content("Our systems have detected unusual traffic", "text/html");
    };
    const auto started = std::make_shared<std::chrono::steady_clock::time_point>();
    const std::vector<case_row> rows = {
        {"one text answered after the time-out",
         [](const http_request& request, int, http_answer& response) {
             echo(request, response);
             response.silent = request.param("q") == "n2";
         },
         "YYNYYYYY", 0, 0, false, "could not reach the translation service: no answer in time"},
        {"one text answered 503 each time",
         [](const http_request& request, int, http_answer& response) {
             echo(request, response);
             if (request.param("q") == "n2")
                 response.set_content("busy", "text/html"), response.status = 503;
         },
         "YYNYYYYY", 0, 0, false, "HTTP 503) after 4 attempts"},
        {"one text answered 503 with Retry-After: 30",
         [](const http_request& request, int, http_answer& response) {
             echo(request, response);
             if (request.param("q") == "n2") {
                 response.set_content("busy", "text/html"), response.status = 503;
                 response.headers.emplace_back("Retry-After", "30");
             }
         },
         "YYNYYYYY", 0, 0, false, "after 4 attempts"},
        {"one text's connection reset each time",
         [](const http_request& request, int, http_answer& response) {
             echo(request, response);
             if (request.param("q") == "n2")
                 response.reset = true;
         },
         "YYNYYYYY", 0, 0, false, "could not reach the translation service"},
        {"one text's answer cut off mid-body",
         [](const http_request& request, int, http_answer& response) {
             echo(request, response);
             if (request.param("q") == "n2")
                 response.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n[[[\"half", response.hang_up = true;
         },
         "YYNYYYYY", 0, 0, false, "after 5 attempts"}, // the first went on the kept connection, then on a new one
        {"every other text failing",
         [&](const http_request& request, int number, http_answer& response) {
             if (number % 2 == 0)
                 return unusual_traffic(response);
             echo(request, response);
         },
         "YNYNYNYN", 0, 0, false, ""},
        {"bursts of two",
         [&](const http_request& request, int number, http_answer& response) {
             if (number == 2 || number == 3 || number == 6 || number == 7)
                 return unusual_traffic(response);
             echo(request, response);
         },
         "YNYYNYYY", 2, 2, false, "unusual traffic"}, // the second of each burst waits for the probe

        {"down for a while, back just before the patience ends",
         [&](const http_request& request, int, http_answer& response) {
             if (std::chrono::steady_clock::now() - *started < 520ms)
                 return unusual_traffic(response);
             echo(request, response);
         },
         "NYYYYYYY", 1, 1, false, "unusual traffic"}, // the second text probes every 50 ms and is answered
        {"blocked for good", [&](const http_request&, int, http_answer& response) { unusual_traffic(response); },
         "NNNNNNNN", 1, 0, true, "unusual traffic"},
    };
    for (const auto& row : rows) {
        std::atomic<int> requests{0};
        fake_service service(
            [&](const http_request& request, http_answer& response) { row.answer(request, ++requests, response); });
        web_client_options options = quick(service);
        options.probe_every = 50ms;
        options.give_up_after = 600ms;
        int pauses = 0, backs = 0, give_ups = 0;
        std::vector<std::chrono::milliseconds> waits;
        options.on_pause = [&](std::chrono::milliseconds pause, const std::string&) {
            ++pauses, waits.push_back(pause);
        };
        options.on_back = [&] { ++backs; };
        options.on_give_up = [&](std::chrono::milliseconds silent, const std::string& failure) {
            ++give_ups;
            EXPECT_GE(silent, 600ms) << row.name;
            EXPECT_NE(failure.find("unusual traffic"), std::string::npos) << row.name;
        };
        *started = std::chrono::steady_clock::now();
        const auto results = translate_all(make_web_translator(options), 8);
        const auto took = std::chrono::steady_clock::now() - *started;
        EXPECT_EQ(translated_mask(results), row.translated) << row.name;
        const size_t first_failed = row.message.empty() ? 0 : row.translated.find('N');
        EXPECT_NE(results[first_failed].find(row.message), std::string::npos)
            << row.name << ": " << results[first_failed];
        EXPECT_EQ(pauses, row.pauses) << row.name;
        EXPECT_EQ(backs, row.backs) << row.name;
        EXPECT_EQ(give_ups, row.gives_up ? 1 : 0) << row.name;
        for (auto wait : waits)
            EXPECT_EQ(wait, 50ms) << row.name << ": the first wait of a pause";
        if (row.gives_up) {
            // Two failures, then a probe every 50 ms up to 600 ms; after that no text is sent.
            EXPECT_GE(requests.load(), 8) << row.name;
            EXPECT_LE(requests.load(), 15) << row.name;
            EXPECT_LT(took, 1500ms) << row.name;
            EXPECT_NE(results[7].find("not sent: the translation service has not answered for 1 s (the translation "
                                      "service blocked this network"),
                      std::string::npos)
                << results[7];
        }
    }
}

TEST(web_translator, a_service_that_answers_now_and_then_loses_no_text_that_came_while_it_answered)
{
    // Down for 200 ms, then up for 100 ms, over and over; each answer takes 20 ms, so the texts span several windows.
    const auto started = std::chrono::steady_clock::now();
    const auto down_now = [started] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                       .count() %
                   300 <
               200;
    };
    std::mutex seen_lock;
    std::vector<std::pair<std::string, bool>> asked; // each text and whether the service was down then
    fake_service service([&](const http_request& request, http_answer& response) {
        const bool down = down_now();
        {
            std::lock_guard<std::mutex> lock(seen_lock);
            asked.emplace_back(request.param("q"), down);
        }
        if (down) {
            response.status = 429;
            return response.set_content("Our systems have detected unusual traffic", "text/html");
        }
        std::this_thread::sleep_for(20ms);
        echo(request, response);
    });
    web_client_options options = quick(service);
    options.probe_every = 50ms;
    options.give_up_after = 600ms;
    int give_ups = 0;
    options.on_give_up = [&](std::chrono::milliseconds, const std::string&) { ++give_ups; };
    const auto results = translate_all(make_web_translator(options), 30);
    const auto windows =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started) / 300ms + 1;
    const std::string mask = translated_mask(results);
    EXPECT_EQ(give_ups, 0) << mask;
    EXPECT_EQ(mask.find("NN"), std::string::npos) << "the second failure waits for the service: " << mask;
    for (size_t i = 0; i < results.size(); ++i) {
        if (mask[i] == 'N') {
            // It was asked once, while the service was down.
            std::lock_guard<std::mutex> lock(seen_lock);
            const auto count = std::count_if(asked.begin(), asked.end(),
                                             [&](const auto& seen) { return seen.first == "n" + std::to_string(i); });
            EXPECT_EQ(count, 1) << i << " " << mask;
        }
    }
    EXPECT_LE(std::count(mask.begin(), mask.end(), 'N'), windows) << "at most one text a down window: " << mask;
}

TEST(web_translator, a_new_job_judges_the_service_afresh_and_refused_connections_are_no_attempts)
{
    web_client_options options;
    options.base_url = "http://127.0.0.1:9"; // nothing listens: every connection is refused
    options.connect_timeout = 1000ms;
    options.retry_pauses = {10ms, 20ms};
    options.probe_every = 50ms;
    options.give_up_after = 100ms;
    int give_ups = 0;
    options.on_give_up = [&](std::chrono::milliseconds, const std::string&) { ++give_ups; };
    web_client client = make_web_client(options);
    const auto results = translate_all(client.translate, 5);
    EXPECT_EQ(give_ups, 1);
    EXPECT_NE(results[0].find("could not reach the translation service: the connection was refused"), std::string::npos)
        << results[0];
    EXPECT_EQ(results[0].find("attempts"), std::string::npos) << "no request went out: " << results[0];
    EXPECT_NE(results[4].find("not sent"), std::string::npos) << results[4];
    client.start_afresh();
    EXPECT_EQ(failure_of(client.translate).find("not sent"), std::string::npos) << "a new job asks the service again";
}

TEST(web_translator, names_the_proxy_when_it_asks_for_credentials)
{
    testing::test_http_server proxy([](const http_request&, http_answer& response) {
        response.status = 407;
        response.headers.emplace_back("Proxy-Authenticate", "Basic realm=\"office\"");
    });
    set_environment("http_proxy", proxy.url().c_str());
    set_environment("https_proxy", proxy.url().c_str());
    set_environment("no_proxy", nullptr);
    set_environment("NO_PROXY", nullptr);
    web_client_options options;
    options.retry_pauses = {};
    std::vector<std::string> messages;
    for (const char* service : {"http://translate.invalid", "https://translate.invalid"}) {
        options.base_url = service;
        messages.push_back(failure_of(make_web_translator(options)));
    }
    set_environment("http_proxy", nullptr);
    set_environment("https_proxy", nullptr);
    for (const auto& message : messages)
        EXPECT_NE(message.find("the proxy asks for a user name and password (HTTP 407"), std::string::npos) << message;
}

TEST(web_translator, a_stream_of_interim_answers_ends_within_the_time_out)
{
    fake_service service([](const http_request&, http_answer& response) {
        response.raw = "HTTP/1.1 100 Continue\r\n\r\n";
        response.endless = true;
        response.pace = 5ms; // slow enough that no size limit ends it first
    });
    const auto started = std::chrono::steady_clock::now();
    const std::string message = failure_of(make_web_translator(quick(service)));
    EXPECT_NE(message.find("could not reach the translation service"), std::string::npos) << message;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2400ms);
}

} // namespace
} // namespace velmora
