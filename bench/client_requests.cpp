// Sequential translation requests per second over one kept-alive connection.
//   client_requests URL [COUNT]   (start tests/tools/lean_fake_service first; pin both with taskset)
//   client_requests URL long MB   one run of MB megabytes of sentences, split into pieces the service takes
#include "translation_client.hpp"

#include <chrono>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: client_requests URL [COUNT]\n";
        return 2;
    }
    velmora::web_client_options options;
    options.base_url = argv[1];
    auto translate = velmora::make_web_translator(options);
    // The word "long" counts as a mode only with a size after it.
    if (argc > 3 && std::string(argv[2]) == "long") {
        std::string text;
        const size_t bytes = std::stoul(argv[3]) * 1000 * 1000;
        // The sentence is 41 bytes and is only added whole, so one megabyte comes out as 1,000,031
        // bytes. That is why the report prints the real size.
        while (text.size() < bytes)
            text += "This sentence goes into a very long run. ";
        const auto start = std::chrono::steady_clock::now();
        const size_t answered = translate(text, "en", "de").size();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::cout << "long run of " << text.size() << " bytes  seconds " << seconds << "  answer bytes " << answered
                  << "\n";
        return 0;
    }
    const int count = argc > 2 ? std::stoi(argv[2]) : 100000;
    const char* texts[] = {"The quick brown fox jumps", "Ошибка при сохранении файла", "翻译进度已经显示在窗口中了",
                           "Résumé des résultats: 42 %", "مرحبا بالعالم من هنا أيضا"};
    // One call before the clock starts, so that what only the first request has to pay for, such
    // as opening the connection, stays out of the rate.
    translate("warm up", "auto", "zh-cn");
    const auto start = std::chrono::steady_clock::now();
    // Summing the answer sizes uses every result and gives a figure to compare between runs
    // against the same service.
    size_t answered = 0;
    // The five texts take turns, so scripts of different byte widths weigh equally in the rate.
    for (int i = 0; i < count; ++i)
        answered += translate(texts[i % 5], "auto", "zh-cn").size();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "requests " << count << "  seconds " << seconds << "  requests_per_s " << count / seconds << "  bytes "
              << answered << "\n";
    return 0;
}
