// velmora-headless: the same translation job without a window, for batch use, tests and benchmarks.
#include "ascii.hpp"
#include "console.hpp"
#include "language_table.hpp"
#include "messages.hpp"
#include "platform.hpp"
#include "presentation.hpp"
#include "printable.hpp"
#include "sentence.hpp"
#include "text_engine_loader.hpp"
#include "translation_client.hpp"
#include "wiring.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
    return velmora::sentence(VELMORA_TR("app",
                                        "usage: velmora-headless [OPTION]... FILE...\n"
                                        "Makes a bilingual copy of each presentation given (.pptx, .ppt).\n"
                                        "  --source NAME      the language of the text (default %1: detected)\n"
                                        "  --target NAME      the language of the translations (default %2)\n"
                                        "  --service URL      the service, http://HOST:PORT or https://HOST\n"
                                        "  --output-dir DIR   puts the copies in DIR, not beside each input\n"
                                        "  --languages        lists every NAME with its code\n"
                                        "  -h, --help         shows this help\n"
                                        "  -V, --version      shows the version\n"
                                        "NAME is a name that --languages lists (\"法语\", \"繁体中文\"), its English\n"
                                        "name (\"french\") or its code (\"fr\", \"zh-tw\").\n"
                                        "Exit status: 0 every copy saved whole, 1 a job failed, 2 a usage error,\n"
                                        "3 copies saved with texts left untranslated.\n"
                                        "Example: velmora-headless --target french talk.pptx\n"),
                             {"自动检测", "简体中文"});
}

// One line saying what is wrong, one pointing to the help.
int usage_error(const std::string& message)
{
    std::cerr << "velmora-headless: " << message << "\n"
              << velmora::sentence(VELMORA_TR("app", "Try \"velmora-headless --help\" for more information.")) << "\n";
    return usage_status;
}

// How many single-character edits turn a into b, ignoring case: how near a mistyped name is to a real one.
size_t distance(const std::string& a, const std::string& b)
{
    const std::string x = velmora::lower_ascii(a);
    const std::string y = velmora::lower_ascii(b);
    std::vector<size_t> row(y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= x.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= y.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}

// Other words for the languages the lists name in Chinese, by code: their English names, and their Traditional
// spellings, which the help shows to Taiwan and Hong Kong.
const std::multimap<std::string, std::string>& other_names()
{
    // clang-format off
    static const std::multimap<std::string, std::string> names = {
        {"auto", "auto"}, {"auto", "自動檢測"},
        {"zh-cn", "chinese"}, {"zh-cn", "簡體中文"},
        {"zh-cn", "simplified chinese"}, // untranslated: a name
        {"zh-tw", "traditional chinese"}, // untranslated: a name
        {"zh-tw", "繁體中文"},
        {"en", "english"}, {"en", "英語"},
        {"ru", "russian"}, {"ru", "俄語"},
        {"de", "german"}, {"de", "德語"},
        {"fr", "french"}, {"fr", "法語"},
        {"ja", "japanese"}, {"ja", "日語"},
        {"ar", "arabic"}, {"ar", "阿拉伯語"},
        {"es", "spanish"}, {"es", "西班牙語"},
        {"it", "italian"}, {"it", "意大利語"}, {"it", "義大利語"},
    };
    // clang-format on
    return names;
}

// The display name a language was given by: itself, its code, or another of its names, in any case of ASCII
// letters. Empty when it is none of these.
std::string display_name_of(const std::string& given, const std::vector<std::string>& names)
{
    const std::string folded = velmora::lower_ascii(given);
    for (const auto& name : names) {
        const std::string& code = velmora::language_code(name);
        if (name == given || velmora::lower_ascii(name) == folded || code == folded)
            return name;
        const auto [first, last] = other_names().equal_range(code);
        for (auto other = first; other != last; ++other)
            if (other->second == folded)
                return name;
    }
    return {};
}

// Up to three display names nearest to a name that is none (by the name, its code or another of its names), in
// the drop-down's order.
std::string nearest_names(const std::string& given, const std::vector<std::string>& names)
{
    const size_t bound = given.size() <= 3 ? 1 : std::max<size_t>(2, given.size() / 3);
    std::vector<std::pair<size_t, size_t>> near; // distance, position
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& code = velmora::language_code(names[i]);
        size_t d = std::min(distance(given, names[i]), distance(given, code));
        const auto [first, last] = other_names().equal_range(code);
        for (auto other = first; other != last; ++other)
            d = std::min(d, distance(given, other->second));
        if (d <= bound)
            near.emplace_back(d, i);
    }
    std::stable_sort(near.begin(), near.end());
    std::string listed;
    for (size_t k = 0; k < near.size() && k < 3; ++k) {
        const std::string quoted = velmora::sentence(VELMORA_TR("app", "\"%1\""), {names[near[k].second]});
        listed = k == 0 ? quoted : velmora::sentence(VELMORA_TR("app", "%1, %2"), {listed, quoted});
    }
    return listed;
}

int unknown_language(const char* context, const char* source, const std::string& given,
                     const std::vector<std::string>& names)
{
    std::string message = velmora::sentence(context, source, {velmora::printable(given, false)});
    const std::string near = nearest_names(given, names);
    message += near.empty() ? velmora::sentence(VELMORA_TR("app", "; velmora-headless --languages lists the names"))
                            : velmora::sentence(VELMORA_TR("app", "; did you mean %1?"), {near});
    return usage_error(message);
}

void list_languages()
{
    for (const auto& name : velmora::source_languages())
        std::cout << name << "\t" << velmora::language_code(name) << "\n";
}

// What the command line asks for.
struct command_line
{
    enum class action
    {
        translate,
        help,
        version,
        languages
    };
    action wanted = action::translate;
    std::string action_word; // as given: "-h", "--languages"
    std::string source = "自动检测";
    std::string target = "简体中文";
    std::string service;
    std::string output_dir;
    std::vector<std::string> files;
};

const std::vector<std::string>& long_options()
{
    static const std::vector<std::string> names = {"--source",    "--target", "--service", "--output-dir",
                                                   "--languages", "--help",   "--version"};
    return names;
}

bool takes_value(const std::string& option)
{
    return option == "--source" || option == "--target" || option == "--service" || option == "--output-dir";
}

// The option nearest to a mistyped one, "" when none is near.
std::string nearest_option(const std::string& given)
{
    std::string best;
    size_t best_distance = 3;
    for (const auto& name : long_options()) {
        const size_t d = distance(given, name);
        if (d < best_distance) {
            best_distance = d;
            best = name;
        }
    }
    return best;
}

int unknown_option(const std::string& given)
{
    const std::string shown = velmora::printable(given, false);
    const std::string near = nearest_option(given);
    if (near.empty())
        return usage_error(velmora::sentence(VELMORA_TR("app", "unknown option %1"), {shown}));
    return usage_error(velmora::sentence(VELMORA_TR("app", "unknown option %1; did you mean %2?"), {shown, near}));
}

// Reads the arguments as GNU tools do: options anywhere, "--opt value" or "--opt=value", "--" before files that
// start with "-". Gives the usage status with its message written, or nothing when the line is sound.
std::optional<int> parse(const std::vector<std::string>& args, command_line& line)
{
    bool only_files = false;
    std::vector<std::string> given_words; // every argument but the action, for the action to refuse
    for (size_t i = 1; i < args.size(); ++i) {
        std::string argument = args[i];
        if (only_files || argument.empty() || argument[0] != '-') {
            line.files.push_back(argument);
            given_words.push_back(argument);
            continue;
        }
        if (argument == "-")
            return usage_error(velmora::sentence(VELMORA_TR("app", "\"-\": a presentation is read from a file: give "
                                                                   "its path (standard input is not read)")));
        if (argument == "--") {
            only_files = true;
            continue;
        }
        command_line::action action = command_line::action::translate;
        if (argument == "-h" || argument == "--help")
            action = command_line::action::help;
        else if (argument == "-V" || argument == "--version")
            action = command_line::action::version;
        else if (argument == "--languages")
            action = command_line::action::languages;
        if (action != command_line::action::translate) {
            if (line.wanted != command_line::action::translate)
                given_words.push_back(argument);
            else {
                line.wanted = action;
                line.action_word = argument;
            }
            continue;
        }
        if (argument.rfind("--", 0) != 0) // a short option of none of ours
            return unknown_option(argument);
        std::optional<std::string> value;
        if (const size_t equals = argument.find('='); equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
        }
        if (!takes_value(argument)) {
            if (std::find(long_options().begin(), long_options().end(), argument) != long_options().end())
                return usage_error(
                    velmora::sentence(VELMORA_TR("app", "%1 takes no value"), {velmora::printable(argument, false)}));
            return unknown_option(argument);
        }
        if (!value) {
            if (i + 1 >= args.size())
                return usage_error(velmora::sentence(VELMORA_TR("app", "%1 needs a value"), {argument}));
            value = args[++i];
        }
        given_words.push_back(argument);
        if (argument == "--source")
            line.source = *value;
        else if (argument == "--target")
            line.target = *value;
        else if (argument == "--service")
            line.service = *value;
        else
            line.output_dir = *value;
    }
    if (line.wanted != command_line::action::translate && !given_words.empty())
        return usage_error(velmora::sentence(VELMORA_TR("app", "%1 is used alone: %2 is one word too many"),
                                             {line.action_word, velmora::printable(given_words.front(), false)}));
    if (line.wanted == command_line::action::translate && line.files.empty())
        return usage_error(velmora::sentence(VELMORA_TR("app", "no file given")));
    return std::nullopt;
}

// Whether everything the program wrote to standard output reached it (not a closed pipe, not a full disk).
bool output_written()
{
    std::cout.flush();
    return std::cout.good() && std::fflush(stdout) == 0 && !std::ferror(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    velmora::use_utf8_console();
    velmora::mark_running();
    velmora::keep_running_when_output_closes();
    velmora::use_message_language(velmora::system_message_language());
    command_line line;
    if (const std::optional<int> refused = parse(velmora::utf8_arguments(argc, argv), line))
        return *refused;
    if (line.wanted != command_line::action::translate) {
        if (line.wanted == command_line::action::help)
            std::cout << usage();
        else if (line.wanted == command_line::action::version)
            std::cout << "velmora-headless " << VELMORA_VERSION << "\n";
        else
            list_languages();
        return output_written() ? 0 : 1;
    }
    const std::string source_name = display_name_of(line.source, velmora::source_languages());
    if (source_name.empty())
        return unknown_language(VELMORA_TR("app", "unknown source language \"%1\""), line.source,
                                velmora::source_languages());
    const std::string target_name = display_name_of(line.target, velmora::target_languages());
    if (target_name.empty())
        return unknown_language(VELMORA_TR("app", "unknown target language \"%1\""), line.target,
                                velmora::target_languages());
    velmora::web_client_options options;
    if (!line.service.empty()) {
        try {
            options.base_url = velmora::service_address(line.service);
        } catch (const std::exception& error) {
            return usage_error(error.what());
        }
    }
    if (!line.output_dir.empty()) {
        std::error_code error;
        if (!std::filesystem::is_directory(std::filesystem::u8path(line.output_dir), error))
            return usage_error(velmora::sentence(VELMORA_TR("app", "--output-dir \"%1\" is not a folder"),
                                                 {velmora::printable(line.output_dir, false)}));
    }

    velmora::use_displayless_qt_platform();
    velmora::quiet_qt_messages("velmora-headless");
    // Started at the first frame that is fitted: a job whose frames need no layout never starts Qt's fonts.
    velmora::text_engine_loader text_engine(
        [](const std::string& why) { std::cerr << "velmora-headless: " << velmora::printable(why) << "\n"; });
    // A program whose engine is missing would save copies whose text overflows its shapes.
    try {
        text_engine.load();
    } catch (const std::exception& error) {
        std::cerr << "velmora-headless: " << velmora::printable(error.what()) << "\n";
        return 1;
    }

    int status = 0;
    bool untranslated_runs = false;
    try {
        velmora::job_context job;
        velmora::use_system_services(job);
        job.fit = text_engine.fitter();
        job.table_overrun = text_engine.table_overrun();
        job.output_folder = line.output_dir;
        velmora::report_service_waits(options);
        velmora::use_web_client(job, options);
        job.source_name = [&source_name] { return source_name; };
        job.target_name = [&target_name] { return target_name; };
        // The box's first line: the rest of its message is the warning the job has just written.
        job.show_info = [](const std::string& title, const std::string& message) {
            std::cout << title << ": " << message.substr(0, message.find('\n')) << "\n" << std::flush;
        };
        job.on_saved = [](const std::string& copy) {
            velmora::say_on_console(
                velmora::sentence(VELMORA_TR("app", "copy written: %1"), {velmora::printable(copy, false)}));
        };
        for (const auto& file : line.files) {
            try {
                // A file that is no presentation costs no request and never reaches a converter.
                velmora::pptx::check_presentation_file(file, velmora::is_legacy_path(file));
                untranslated_runs |= velmora::change_format(job, file).count > 0;
            } catch (const std::exception& error) {
                std::cerr << "velmora-headless: " << velmora::printable(file, false) << ": "
                          << velmora::printable(error.what()) << "\n";
                status = 1;
            }
        }
    } catch (const std::exception& error) {
        std::cerr << "velmora-headless: " << velmora::printable(error.what()) << "\n";
        status = 1;
    }
    if (!output_written()) {
        std::cerr << "velmora-headless: "
                  << velmora::sentence(VELMORA_TR("app", "some lines could not be written to standard output (it was "
                                                         "closed or is full); every job ran to its end"))
                  << "\n";
        status = 1;
    }
    return status == 0 && untranslated_runs ? saved_with_untranslated_runs : status;
}
