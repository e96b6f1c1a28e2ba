// Opens every box and the file dialog over the main window on a real X server with a window manager, and checks
// through the window manager's stacking order that each one is above the always-on-top window and wholly on the
// screen. Prints one line per window; exit status 1 when any is covered.
//   box_stacking [SCREENSHOT-OF-THE-SUCCESS-BOX.png]
#include "main_window.hpp"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <iostream>

namespace {

// The client windows bottom to top, as the window manager stacks them (_NET_CLIENT_LIST_STACKING).
std::vector<WId> stacking_order()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    if (!xprop.waitForFinished(5000))
        return {};
    const QString answer = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    std::vector<WId> windows;
    const qsizetype hash = answer.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return windows;
    for (const QString& id : answer.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        windows.push_back(static_cast<WId>(id.trimmed().toULongLong(nullptr, 16)));
    return windows;
}

int position_of(const std::vector<WId>& order, WId window)
{
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == window)
            return static_cast<int>(i);
    }
    return -1;
}

struct checker
{
    QWidget* main_window;
    QString screenshot;
    int failures = 0;
    QRect last_frame; // a frame counts once it stays the same over two looks

    // Waits for the modal window to be mapped and stacked, checks it, then closes it.
    void check_next(const std::string& name, bool take_screenshot, int waited_ms = 0)
    {
        QTimer::singleShot(100, [this, name, take_screenshot, waited_ms] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            const std::vector<WId> order = stacking_order();
            const bool stacked = modal && position_of(order, modal->winId()) >= 0 && modal->windowHandle() &&
                                 modal->windowHandle()->isExposed() && modal->frameGeometry() == last_frame;
            last_frame = modal ? modal->frameGeometry() : QRect();
            if (!stacked && waited_ms < 5000)
                return check_next(name, take_screenshot, waited_ms + 100);
            if (!stacked) {
                std::cout << "FAIL " << name << ": the window manager never showed it\n";
                ++failures;
                if (modal)
                    modal->done(QDialog::Rejected);
                return;
            }
            const int box_at = position_of(order, modal->winId());
            const int main_at = position_of(order, main_window->winId());
            const QRect screen = main_window->screen()->geometry();
            const QRect frame = modal->frameGeometry();
            const bool above = main_at >= 0 && box_at > main_at;
            const bool on_screen = screen.contains(frame);
            std::cout << (above && on_screen ? "ok   " : "FAIL ") << name << ": stacked " << box_at
                      << " over the window's " << main_at << ", frame " << frame.x() << "," << frame.y() << " "
                      << frame.width() << "x" << frame.height() << " on a " << screen.width() << "x" << screen.height()
                      << " screen\n";
            if (!above || !on_screen)
                ++failures;
            if (take_screenshot && !screenshot.isEmpty())
                main_window->screen()->grabWindow(0).save(screenshot);
            modal->done(QDialog::Rejected);
        });
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const auto translations = velmora::install_qt_translations(application);
    velmora::program_state state;
    auto window = velmora::create_main_screen(state);
    window->show();
    state.set_visual_path(QDir::homePath().toStdString() + "/Documents/季度报告 2026.pptx");
    velmora::dialogs boxes = velmora::qt_dialogs(window.get());
    checker check{window.get(), argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(), 0, QRect()};

    // Let the window manager map and raise the main window first, as it is at start-up.
    QTimer::singleShot(500, [&] {
        check.check_next("success box", true);
        boxes.information("成功!", "翻译完毕,文件已保存至源文件目录");
        check.check_next("no-file box", false);
        boxes.information("错误", "请先选择待翻译文件");
        check.check_next("confirmation box", false);
        boxes.ok_cancel("提示", "按下确认以开始翻译\n请注意,翻译进度将显示在命令提示符窗口中");
        check.check_next("file dialog", false);
        boxes.open_file("请选择一个PPT文件", QDir::homePath().toStdString(), "Microsoft PowerPoint 演示文稿", ".pptx");
        application.exit(check.failures == 0 ? 0 : 1);
    });
    return application.exec();
}
