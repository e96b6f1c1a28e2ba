#include "language_choice.hpp"
#include "platform.hpp"
#include "sentence.hpp"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace velmora {

std::string system_login_name()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        throw std::runtime_error(sentence(VELMORA_TR("app", "cannot read the login name of the current user")));
    return found->pw_name;
}

std::string dialog_start_folder(const std::function<std::string()>&,
                                const std::function<std::string()>& documents_folder)
{
    return documents_folder();
}

std::vector<std::string> utf8_arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

bool has_display()
{
#ifdef __APPLE__
    return true;
#else
    // An empty variable names no display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
#endif
}

void mark_running() {}

void use_displayless_qt_platform()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void keep_running_when_output_closes()
{
    signal(SIGPIPE, SIG_IGN);
}

std::string system_message_language()
{
    // As gettext chooses: the locale of messages is the first of LC_ALL, LC_MESSAGES and LANG that is set; unless
    // it is the C locale, LANGUAGE's list ("fr:zh_TW:en") is read in order and the first language with a catalogue
    // wins.
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0)
        return "en";
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::string entries = list;
        for (size_t start = 0; start <= entries.size();) {
            size_t end = entries.find(':', start);
            if (end == std::string::npos)
                end = entries.size();
            const std::string chosen = catalogue_for_language(entries.substr(start, end - start));
            if (!chosen.empty())
                return chosen;
            start = end + 1;
        }
        return "en";
    }
    const std::string chosen = catalogue_for_language(locale);
    return chosen.empty() ? "en" : chosen;
}

} // namespace velmora
