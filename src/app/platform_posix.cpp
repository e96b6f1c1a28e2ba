#include "platform.hpp"
#include "sentence.hpp"

#include <pwd.h>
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
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
#endif
}

void mark_running() {}

std::string system_message_language()
{
    // LANGUAGE may list several ("zh_CN:en"); the first decides, as gettext reads it.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return std::string(value).rfind("zh", 0) == 0 ? "zh_CN" : "en";
    }
    return "en";
}

} // namespace velmora
