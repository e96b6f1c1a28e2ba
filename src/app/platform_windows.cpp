#include "language_choice.hpp"
#include "platform.hpp"
#include "sentence.hpp"
#include "wide_text.hpp"

#include <windows.h>

#include <lmcons.h>
#include <shellapi.h>

#include <cstdlib>
#include <stdexcept>

namespace velmora {

std::string system_login_name()
{
    wchar_t name[UNLEN + 1];
    DWORD size = UNLEN + 1;
    if (!GetUserNameW(name, &size))
        throw std::runtime_error(sentence(VELMORA_TR("app", "cannot read the login name of the current user")));
    return wide_to_utf8(name);
}

std::string dialog_start_folder(const std::function<std::string()>& login_name, const std::function<std::string()>&)
{
    return "C:/Users/" + login_name() + "/Documents";
}

std::vector<std::string> utf8_arguments(int, char**)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; wide && i < count; ++i)
        arguments.push_back(wide_to_utf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

bool has_display()
{
    return true;
}

std::string system_message_language()
{
    // The user's UI languages in order of preference ("zh-TW", "en-US", ...): the first with a catalogue wins.
    ULONG count = 0;
    ULONG size = 0;
    if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) && size > 0) {
        std::wstring names(size, L'\0');
        if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size)) {
            for (const wchar_t* name = names.c_str(); *name; name += wcslen(name) + 1) {
                const std::string chosen = catalogue_for_language(wide_to_utf8(name));
                if (!chosen.empty())
                    return chosen;
            }
        }
    }
    return "en";
}

void mark_running()
{
    // Held until the process ends: Windows closes the handle then, and the installer sees the mutex gone.
    CreateMutexW(nullptr, FALSE, L"VelmoraRunning");
}

void use_displayless_qt_platform()
{
    _wputenv_s(L"QT_QPA_PLATFORM", L"windows");
}

// Windows has no SIGPIPE: a write to a closed pipe fails and the program goes on.
void keep_running_when_output_closes() {}

} // namespace velmora
