// A lean stand-in for the translation endpoint on 127.0.0.1, for end-to-end tests and benchmarks.
// Answers every request with the text itself followed by "-译", over keep-alive connections, one at a time.
// After --fail-after N requests it answers with the service's block page (with --fail-count M for M requests, then
// as before), or with --fail-mode refuse closes its port (connections are refused), or with --fail-mode silent reads
// requests and never answers; --log FILE writes each request's method, target (a proxy's fake sees whole addresses)
// and target language; --delay MS answers each request after MS milliseconds, as a real service takes its time;
// --answer-bytes N answers N bytes of translation whatever the run's text; --answer-chinese 1 answers Chinese, a
// character for every two of the run's. Prints its port as its first line.
//   lean_fake_service [--port N] [--fail-after N [--fail-count M]] [--fail-mode block|refuse|silent] [--log FILE]
//                     [--delay MS] [--answer-bytes N] [--answer-chinese 1]
#include "test_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

namespace {

std::string json_string(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

bool send_all(int fd, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

struct fake_settings
{
    long fail_after = -1;
    long fail_count = -1; // block mode: answers again after this many failures; -1 never
    std::string fail_mode = "block";
    int listener = -1;
    std::FILE* log = nullptr;
    long delay_ms = 0;
    long answer_bytes = -1;
    bool chinese = false;
};

void serve(int client, long& served, const fake_settings& settings)
{
    std::string buffer;
    auto receive_more = [client](std::string& into) {
        char chunk[65536];
        const ssize_t n = recv(client, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        into.append(chunk, static_cast<size_t>(n));
        return true;
    };
    for (;;) {
        velmora::testing::http_request request;
        if (!velmora::testing::read_http_request(buffer, receive_more, request))
            return;
        if (settings.log) {
            std::fprintf(settings.log, "%s %s tl=%s\n", request.method.c_str(), request.path.c_str(),
                         request.param("tl").c_str());
            std::fflush(settings.log);
        }
        if (settings.delay_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(settings.delay_ms));
        const std::string text = request.param("q");

        ++served;
        std::string response;
        if (settings.fail_after >= 0 && served > settings.fail_after && settings.fail_mode == "refuse") {
            close(settings.listener);
            return;
        }
        if (settings.fail_after >= 0 && served > settings.fail_after && settings.fail_mode == "silent") {
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1)); // later connections wait in the backlog
        }
        if (settings.fail_after >= 0 && served > settings.fail_after &&
            (settings.fail_count < 0 || served <= settings.fail_after + settings.fail_count)) {
            const std::string page =
                "<html>Our systems have detected unusual traffic from your computer network.</html>";
            response = "HTTP/1.1 429 Too Many Requests\r\nContent-Type: text/html\r\nContent-Length: " +
                       std::to_string(page.size()) + "\r\n\r\n" + page;
        } else {
            // The output-name request is answered as usual: a name of 64 KiB would stop the job at once.
            std::string translation = settings.answer_bytes >= 0 && text != "已翻译"
                                          ? std::string(static_cast<size_t>(settings.answer_bytes), 't')
                                          : text + "-译";
            if (settings.chinese && text != "已翻译") {
                // A sentence of ideographs (three bytes each), half as many as the text has characters.
                static const char* const sentence[] = {"这", "是", "一", "段", "用", "于", "演", "示", "的",
                                                       "中", "文", "译", "文", "，", "字", "数", "约", "半"};
                translation.clear();
                const size_t count = std::max<size_t>(2, text.size() / 2);
                for (size_t i = 0; i < count; ++i)
                    translation += sentence[i % (sizeof sentence / sizeof *sentence)];
            }
            std::string json =
                "[[[" + json_string(translation) + "," + json_string(text) + ",null,null,1]],null,\"en\"]";
            response = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                       std::to_string(json.size()) + "\r\n\r\n" + json;
        }
        if (!send_all(client, response))
            return;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: lean_fake_service [--port N] [--fail-after N [--fail-count M]]\n"
                    "                         [--fail-mode block|refuse|silent] [--log FILE] [--delay MS]\n"
                    "                         [--answer-bytes N] [--answer-chinese 1]\n"
                    "Serves the translation endpoint on 127.0.0.1: every text comes back with \"-\u8bd1\" behind it.\n"
                    "Prints its port first; try it with velmora-headless --service http://127.0.0.1:PORT.\n");
        return 0;
    }
    int port = 0;
    fake_settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--port") == 0)
            port = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--fail-after") == 0)
            settings.fail_after = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--fail-count") == 0)
            settings.fail_count = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--fail-mode") == 0)
            settings.fail_mode = argv[i + 1];
        else if (std::strcmp(argv[i], "--log") == 0)
            settings.log = std::fopen(argv[i + 1], "a");
        else if (std::strcmp(argv[i], "--delay") == 0)
            settings.delay_ms = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--answer-chinese") == 0)
            settings.chinese = std::atoi(argv[i + 1]) != 0;
        else if (std::strcmp(argv[i], "--answer-bytes") == 0)
            settings.answer_bytes = std::atol(argv[i + 1]);
    }
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0) {
        std::perror("lean_fake_service");
        return 1;
    }
    socklen_t size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    std::cout << ntohs(address.sin_port) << std::endl;
    std::cout.flush();
    settings.listener = listener;
    long served = 0;
    for (;;) {
        int client = accept(listener, nullptr, nullptr);
        if (client < 0) {
            if (errno == EBADF) // the port closed on purpose: refused from now on
                for (;;)
                    std::this_thread::sleep_for(std::chrono::hours(1));
            continue;
        }
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        serve(client, served, settings);
        close(client);
    }
}
