// libFuzzer target: any bytes a service or a proxy might send as the answer to a translation request. The client
// must give a translation or a service_error, within its time bounds, and never crash or hang.
#include "translation_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::mutex answer_mutex;
std::string answer;

// Answers every request on 127.0.0.1 with the current answer's bytes, then hangs up.
int start_server()
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 16);
    socklen_t size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    std::thread([listener] {
        for (;;) {
            const int client = accept(listener, nullptr, nullptr);
            if (client < 0)
                continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
            }
            std::string bytes;
            {
                std::lock_guard<std::mutex> lock(answer_mutex);
                bytes = answer;
            }
            send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            close(client);
        }
    }).detach();
    return ntohs(address.sin_port);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int port = start_server();
    static const velmora::translate_function translate = [] {
        velmora::web_client_options options;
        options.base_url = "http://127.0.0.1:" + std::to_string(port);
        options.connect_timeout = std::chrono::milliseconds(200);
        options.request_timeout = std::chrono::milliseconds(300);
        options.retry_pauses = {};
        options.cool_down = std::chrono::milliseconds(0);
        return velmora::make_web_translator(options);
    }();
    {
        std::lock_guard<std::mutex> lock(answer_mutex);
        answer.assign(reinterpret_cast<const char*>(data), size);
    }
    try {
        translate("hi", "en", "fr");
    } catch (const velmora::service_error&) {
    }
    return 0;
}
