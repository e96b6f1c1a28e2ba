// Saves a picture of the main window as the program shows it, for docs/ (run under Xvfb); or, with --screen, a
// picture of the whole screen as another program (velmora.exe under Wine) left it.
//   window_screenshot OUTPUT.png [PATH-TO-SHOW]
//   window_screenshot --screen OUTPUT.png
#include "main_window.hpp"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: window_screenshot OUTPUT.png [PATH-TO-SHOW]\n";
        return 2;
    }
    QApplication application(argc, argv);
    if (std::string(argv[1]) == "--screen" && argc > 2)
        return QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    velmora::program_state state;
    auto window = velmora::create_main_screen(state);
    window->show();
    if (argc > 2)
        state.set_visual_path(argv[2]);
    QTimer::singleShot(300, [&] {
        const bool saved = window->grab().save(QString::fromLocal8Bit(argv[1]));
        application.exit(saved ? 0 : 1);
    });
    return application.exec();
}
