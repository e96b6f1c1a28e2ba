// What other Windows programs do to Velmora's files and window, for the Windows suite (windows_suite.sh):
//   windows_probe hold PATH MARKER   opens PATH sharing nothing, as PowerPoint holds an open presentation, creates
//                                    MARKER, and keeps PATH open until MARKER is removed (two minutes at most)
//   windows_probe push TITLE         maximises and resizes the window titled TITLE as window-arranging tools do,
//                                    and prints its client size and place after each request
//   windows_probe close TITLE        asks the window titled TITLE to close, as its close button and TASKKILL do
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

int hold(const wchar_t* path, const wchar_t* marker)
{
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "windows_probe: cannot open the file to hold (error %lu)\n", GetLastError());
        return 1;
    }
    HANDLE created = CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "windows_probe: cannot create the marker (error %lu)\n", GetLastError());
        CloseHandle(file);
        return 1;
    }
    CloseHandle(created);
    for (int tenths = 0; tenths < 1200 && GetFileAttributesW(marker) != INVALID_FILE_ATTRIBUTES; ++tenths)
        Sleep(100);
    CloseHandle(file);
    return 0;
}

void print_client(const char* request, HWND window)
{
    RECT client;
    POINT origin = {0, 0};
    GetClientRect(window, &client);
    ClientToScreen(window, &origin);
    std::printf("%s %ldx%ld at %ld,%ld\n", request, client.right - client.left, client.bottom - client.top, origin.x,
                origin.y);
    std::fflush(stdout);
}

// The top-level window titled title, waited for up to ten seconds.
HWND window_titled(const wchar_t* title)
{
    HWND window = nullptr;
    for (int tenths = 0; tenths < 100 && !window; ++tenths) {
        window = FindWindowW(nullptr, title);
        if (!window)
            Sleep(100);
    }
    if (!window)
        std::fprintf(stderr, "windows_probe: no window with that title\n");
    return window;
}

int close(const wchar_t* title)
{
    HWND window = window_titled(title);
    return window && PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
}

int push(const wchar_t* title)
{
    HWND window = window_titled(title);
    if (!window)
        return 1;
    // Each request is given time to reach the window's thread and its answer to be drawn.
    print_client("before", window);
    ShowWindow(window, SW_MAXIMIZE);
    Sleep(700);
    print_client("ShowWindow(SW_MAXIMIZE)", window);
    SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Sleep(700);
    print_client("WM_SYSCOMMAND(SC_MAXIMIZE)", window);
    ShowWindow(window, SW_RESTORE);
    Sleep(700);
    print_client("ShowWindow(SW_RESTORE)", window);
    SetWindowPos(window, nullptr, 0, 0, 900, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Sleep(700);
    print_client("SetWindowPos(900x300)", window);
    RECT frame;
    GetWindowRect(window, &frame);
    MoveWindow(window, frame.left, frame.top, 900, 300, TRUE);
    Sleep(700);
    print_client("MoveWindow(900x300)", window);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"hold" && argc == 4)
        return hold(argv[2], argv[3]);
    if (command == L"push" && argc == 3)
        return push(argv[2]);
    if (command == L"close" && argc == 3)
        return close(argv[2]);
    std::fprintf(stderr, "usage: windows_probe hold PATH MARKER | push TITLE | close TITLE\n");
    return 2;
}
