#include "window_hold.hpp"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <windows.h>

namespace velmora {
namespace {

// Answers the size and position requests of one window before Qt and Windows do.
class size_holder : public QAbstractNativeEventFilter
{
public:
    explicit size_holder(QWidget& window) : window_(&window) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override
    {
        if (type != "windows_generic_MSG" || !window_)
            return false;
        MSG* msg = static_cast<MSG*>(message);
        if (msg->hwnd != reinterpret_cast<HWND>(window_->winId()))
            return false;
        switch (msg->message) {
        case WM_SYSCOMMAND:
            // Maximise and size from the system menu or another program: refused.
            if ((msg->wParam & 0xFFF0) == SC_MAXIMIZE || (msg->wParam & 0xFFF0) == SC_SIZE) {
                *result = 0;
                return true;
            }
            return false;
        case WM_GETMINMAXINFO: {
            // A maximised window takes ptMaxSize at ptMaxPosition: its own size where it stands.
            RECT frame;
            if (!GetWindowRect(msg->hwnd, &frame))
                return false;
            const LONG width = frame.right - frame.left;
            const LONG height = frame.bottom - frame.top;
            auto* info = reinterpret_cast<MINMAXINFO*>(msg->lParam);
            info->ptMaxSize = {width, height};
            info->ptMaxPosition = {frame.left, frame.top};
            info->ptMinTrackSize = {width, height};
            info->ptMaxTrackSize = {width, height};
            *result = 0;
            return true;
        }
        case WM_WINDOWPOSCHANGING: {
            auto* position = reinterpret_cast<WINDOWPOS*>(msg->lParam);
            RECT frame;
            if ((position->flags & SWP_NOSIZE) || !GetWindowRect(msg->hwnd, &frame))
                return false;
            // Any new size is the window's own; a maximise keeps the place as well.
            position->cx = frame.right - frame.left;
            position->cy = frame.bottom - frame.top;
            if (IsZoomed(msg->hwnd) || (GetWindowLongW(msg->hwnd, GWL_STYLE) & WS_MAXIMIZE)) {
                position->x = frame.left;
                position->y = frame.top;
            }
            return false; // Qt and Windows go on with the amended request
        }
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> window_;
};

} // namespace

void hold_window_size(QWidget& window)
{
    // Lives as long as the application, which removes nothing at its end.
    static size_holder* holder = nullptr;
    if (holder)
        QCoreApplication::instance()->removeNativeEventFilter(holder);
    delete holder;
    holder = new size_holder(window);
    QCoreApplication::instance()->installNativeEventFilter(holder);
}

void keep_windows_from_ghosting()
{
    DisableProcessWindowsGhosting();
}

} // namespace velmora
