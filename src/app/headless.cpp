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
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

namespace {

// A copy was saved, but some runs kept their text: scripts can tell it from a whole copy.
constexpr int saved_with_untranslated_runs = 3;
constexpr int usage_status = 2;

std::string usage()
{
    return velmora::sentence(
        VELMORA_TR("app", "usage: velmora-headless [--source NAME] [--target NAME] [--service URL] FILE...\n"
                          "  --source NAME    the language of the text (default %1: the service detects it)\n"
                          "  --target NAME    the language of the translations (default %2)\n"
                          "  --service URL    the service's base address, http://HOST:PORT or https://HOST\n"
                          "  --languages      lists every NAME with its service code, which is taken as well\n"
                          "  --help, --version\n"
                          "  NAME is a language's display name as the drop-down lists offer it (\"french\", "
                          "\"繁体中文\"), or its code (\"fr\", \"zh-tw\")\n"
                          "  exit status: 0 every copy saved and whole, 1 a job failed, 2 usage, 3 saved with runs "
                          "left untranslated\n"),
        {"自动检测", "简体中文"});
}

int usage_error(const std::string& message)
{
    std::cerr << "velmora-headless: " << message << "\n" << usage();
    return usage_status;
}

// How many single-character edits turn a into b, ignoring case: how near a mistyped name is to a real one.
size_t distance(const std::string& a, const std::string& b)
{
    const auto lower = [](unsigned char c) { return static_cast<char>(c < 0x80 ? std::tolower(c) : c); };
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The display name a language was given by: itself, or the name whose service code it is. Empty when it is neither.
std::string display_name_of(const std::string& given, const std::vector<std::string>& names)
{
    if (std::find(names.begin(), names.end(), given) != names.end())
        return given;
    for (const auto& name : names) {
        if (velmora::language_code(name) == given)
            return name;
    }
    return {};
}

// The English words for the languages the lists name in Chinese, by code: "French" suggests "法语".
const std::map<std::string, std::string>& english_words()
{
    static const std::map<std::string, std::string> words = {
        {"auto", "auto"},
        {"en", "english"},
        {"zh-cn", "chinese"},
        {"ru", "russian"},
        {"de", "german"},
        {"fr", "french"},
        {"ja", "japanese"},
        {"ar", "arabic"},
        {"es", "spanish"},
        {"it", "italian"},
        {"zh-tw", "traditional chinese"}, // untranslated: names
    };
    return words;
}

// Up to three display names nearest to a name that is none (by the name, its code or its English word), in the
// drop-down's order.
std::string nearest_names(const std::string& given, const std::vector<std::string>& names)
{
    const size_t bound = std::max<size_t>(2, given.size() / 3);
    std::vector<std::pair<size_t, size_t>> near; // distance, position
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& code = velmora::language_code(names[i]);
        size_t d = std::min(distance(given, names[i]), distance(given, code));
        if (const auto word = english_words().find(code); word != english_words().end())
            d = std::min(d, distance(given, word->second));
        if (d <= bound)
            near.emplace_back(d, i);
    }
    std::stable_sort(near.begin(), near.end());
    std::string listed;
    for (size_t k = 0; k < near.size() && k < 3; ++k)
        listed += (k ? ", \"" : "\"") + names[near[k].second] + "\"";
    return listed;
}

int unknown_language(const char* context, const char* source, const std::string& given,
                     const std::vector<std::string>& names)
{
    std::string message = velmora::sentence(context, source, {given});
    const std::string near = nearest_names(given, names);
    message += near.empty() ? velmora::sentence(VELMORA_TR("app", "; velmora-headless --languages lists the names"))
                            : velmora::sentence(VELMORA_TR("app", "; did you mean %1?"), {near});
    return usage_error(message);
}

void list_languages()
{
    for (const auto& name : velmora::source_languages())
        std::cout << name << "\t" << velmora::language_code(name) << "\n";
    std::cout << std::flush;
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
    std::string service;
    std::vector<std::string> files;
    bool only_files = false;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string argument = args[i];
        if (only_files || argument.rfind("--", 0) != 0 || argument == "-") {
            files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            only_files = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            std::cout << usage() << std::flush;
            return 0;
        }
        if (argument == "--version") {
            std::cout << "velmora-headless " << VELMORA_VERSION << "\n" << std::flush;
            return 0;
        }
        if (argument == "--languages") {
            list_languages();
            return 0;
        }
        // --name value, or --name=value
        std::optional<std::string> value;
        if (const size_t equals = argument.find('='); equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
        }
        if (argument != "--source" && argument != "--target" && argument != "--service")
            return usage_error(velmora::sentence(VELMORA_TR("app", "unknown option %1"), {argument}));
        if (!value) {
            if (i + 1 >= args.size())
                return usage_error(velmora::sentence(VELMORA_TR("app", "%1 needs a value"), {argument}));
            value = args[++i];
        }
        (argument == "--source" ? source : argument == "--target" ? target : service) = *value;
    }
    if (files.empty())
        return usage_error(velmora::sentence(VELMORA_TR("app", "no file given")));
    const std::string source_name = display_name_of(source, velmora::source_languages());
    if (source_name.empty())
        return unknown_language(VELMORA_TR("app", "unknown source language \"%1\""), source,
                                velmora::source_languages());
    const std::string target_name = display_name_of(target, velmora::target_languages());
    if (target_name.empty())
        return unknown_language(VELMORA_TR("app", "unknown target language \"%1\""), target,
                                velmora::target_languages());
    velmora::web_client_options options;
    if (!service.empty()) {
        try {
            options.base_url = velmora::service_address(service);
        } catch (const std::exception& error) {
            return usage_error(error.what());
        }
    }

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
        job.table_overrun = text_engine.table_overrun();
        velmora::use_web_client(job, options);
        job.source_name = [&source_name] { return source_name; };
        job.target_name = [&target_name] { return target_name; };
        // The box's first line: the rest of its message is the warning the job has just written.
        job.show_info = [](const std::string& title, const std::string& message) {
            std::cout << title << ": " << message.substr(0, message.find('\n')) << "\n" << std::flush;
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
