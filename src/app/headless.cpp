// velmora-headless: the same translation job without a window, for batch use, tests and benchmarks.
#include "console.hpp"
#include "language_table.hpp"
#include "messages.hpp"
#include "platform.hpp"
#include "printable.hpp"
#include "sentence.hpp"
#include "text_engine_loader.hpp"
#include "translation_client.hpp"
#include "wiring.hpp"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace {

// A copy was saved, but some runs kept their text: scripts can tell it from a whole copy.
constexpr int saved_with_untranslated_runs = 3;

int usage_error(const std::string& message)
{
    std::cerr << "velmora-headless: " << message << "\n"
              << velmora::sentence(VELMORA_TR("app", "usage: velmora-headless [--source NAME] [--target NAME] "
                                                     "[--service URL] FILE...\n"
                                                     "  NAME is a language's display name as the drop-down lists "
                                                     "offer it (defaults: %1, %2)\n"
                                                     "  exit status: 0 every copy saved and whole, 1 a job failed, "
                                                     "2 usage, 3 saved with runs left untranslated\n"),
                                   {"自动检测", "简体中文"});
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    velmora::use_utf8_console();
    velmora::mark_running();
    velmora::use_message_language(velmora::system_message_language());
    const std::vector<std::string> args = velmora::utf8_arguments(argc, argv);
    std::string source = "自动检测";
    std::string target = "简体中文";
    velmora::web_client_options options;
    std::vector<std::string> files;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& argument = args[i];
        if (argument == "--source" || argument == "--target" || argument == "--service") {
            if (i + 1 >= args.size())
                return usage_error(velmora::sentence(VELMORA_TR("app", "%1 needs a value"), {argument}));
            const std::string& value = args[++i];
            (argument == "--source" ? source : argument == "--target" ? target : options.base_url) = value;
        } else if (argument.rfind("--", 0) == 0 && argument.size() > 2) {
            return usage_error(velmora::sentence(VELMORA_TR("app", "unknown option %1"), {argument}));
        } else {
            files.push_back(argument);
        }
    }
    if (files.empty())
        return usage_error(velmora::sentence(VELMORA_TR("app", "no file given")));
    const auto& sources = velmora::source_languages();
    const auto& targets = velmora::target_languages();
    if (std::find(sources.begin(), sources.end(), source) == sources.end())
        return usage_error(velmora::sentence(VELMORA_TR("app", "unknown source language \"%1\""), {source}));
    if (std::find(targets.begin(), targets.end(), target) == targets.end())
        return usage_error(velmora::sentence(VELMORA_TR("app", "unknown target language \"%1\""), {target}));

    // Qt's text engine fits the text of each frame. It needs no window: it runs on the offscreen platform (on
    // Windows the system's own, which needs no display either), which reads the same fonts, whatever the
    // environment names, so a missing, unreachable or unknown display cannot stop a batch job.
#ifdef _WIN32
    qputenv("QT_QPA_PLATFORM", "windows");
#else
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    velmora::quiet_qt_messages("velmora-headless");
    // Started at the first frame that is fitted: a job whose frames need no layout never loads Qt's fonts.
    velmora::text_engine_loader text_engine(
        [](const std::string& why) { std::cerr << "velmora-headless: " << velmora::printable(why) << "\n"; });

    int status = 0;
    bool untranslated_runs = false;
    try {
        velmora::job_context job;
        velmora::use_system_services(job);
        job.fit = text_engine.fitter();
        velmora::use_web_client(job, options);
        job.source_name = [&source] { return source; };
        job.target_name = [&target] { return target; };
        job.show_info = [](const std::string& title, const std::string& message) {
            std::cout << title << ": " << message << "\n" << std::flush;
        };
        for (const auto& file : files) {
            try {
                untranslated_runs |= velmora::change_format(job, file).count > 0;
            } catch (const std::exception& error) {
                std::cerr << "velmora-headless: " << velmora::printable(file) << ": "
                          << velmora::printable(error.what()) << "\n";
                status = 1;
            }
        }
    } catch (const std::exception& error) {
        std::cerr << "velmora-headless: " << velmora::printable(error.what()) << "\n";
        status = 1;
    }
    return status == 0 && untranslated_runs ? saved_with_untranslated_runs : status;
}
