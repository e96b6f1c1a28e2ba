#include "ending_guard.hpp"

#include <windows.h>

#include <cwchar>

namespace velmora {
namespace {

constexpr int slot_count = 8;

// Read by the console handler, which Windows runs on a thread of its own: a slot counts once its path is whole.
wchar_t guarded_paths[slot_count][32768];
volatile LONG slot_used[slot_count];
int guards_alive = 0;

BOOL WINAPI remove_on_console_event(DWORD)
{
    for (int i = 0; i < slot_count; ++i) {
        if (slot_used[i])
            DeleteFileW(guarded_paths[i]); // opened with FILE_SHARE_DELETE: the file goes when the handle closes
    }
    return FALSE; // the next handler, the system's, ends the program
}

} // namespace

temporary_file_guard::temporary_file_guard(const std::filesystem::path& temporary)
{
    const std::wstring wide = temporary.wstring();
    if (wide.size() >= sizeof guarded_paths[0] / sizeof guarded_paths[0][0])
        return;
    for (int i = 0; i < slot_count; ++i) {
        if (!slot_used[i]) {
            wcscpy(guarded_paths[i], wide.c_str());
            InterlockedExchange(&slot_used[i], 1);
            slot_ = i;
            if (guards_alive++ == 0)
                SetConsoleCtrlHandler(remove_on_console_event, TRUE);
            return;
        }
    }
}

temporary_file_guard::~temporary_file_guard()
{
    if (slot_ < 0)
        return;
    InterlockedExchange(&slot_used[slot_], 0);
    if (--guards_alive == 0)
        SetConsoleCtrlHandler(remove_on_console_event, FALSE);
}

} // namespace velmora
