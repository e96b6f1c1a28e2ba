#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velmora {

// The login name of the user running the program; throws when the system does not say.
std::string system_login_name();

// The folder the open-file dialog starts in: the user's Documents folder, C:/Users/<login name>/Documents on
// Windows. Elsewhere there is no C: drive and Qt would pre-fill the file name with "Documents" for a folder that
// does not exist, so it is the documents folder the system names.
std::string dialog_start_folder(const std::function<std::string()>& login_name,
                                const std::function<std::string()>& documents_folder);

// The program's arguments in UTF-8: on Windows main's narrow arguments are in the ANSI code page.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Whether a graphical display can be reached.
bool has_display();

// The message catalogue for the user's language, as catalogue_for_language names it ("en" when there is none): on
// Windows from the user's UI languages, elsewhere as gettext chooses from LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
std::string system_message_language();

// Marks the program as running for its whole life, so that the Windows installer and uninstaller, which would
// find its files locked, can tell and refuse (a named mutex, "VelmoraRunning"); nothing elsewhere.
void mark_running();

// Points Qt's text engine at a platform that needs no display, whatever the environment names: offscreen, or on
// Windows the system's own, which needs none either. Before Qt starts.
void use_displayless_qt_platform();

// A closed pipe on standard output fails the write instead of ending the program (SIGPIPE): the job completes,
// saves its copy and removes its own files, and the program says what it could not write. Nothing on Windows.
void keep_running_when_output_closes();

} // namespace velmora
