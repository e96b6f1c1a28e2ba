#pragma once

#include "program_state.hpp"

#include <QCoreApplication>
#include <QIcon>
#include <QTranslator>
#include <QWidget>

#include <memory>

namespace velmora {

struct window_position
{
    int x;
    int y;
};

// Centred across, a little above the middle: x = (W - 600) / 2, y = (H - 60) / 2.6178, truncated toward zero.
window_position main_screen_position(int screen_width, int screen_height);

// Builds main_screen with its seven widgets, binds the buttons to the handlers and the job to the drop-downs.
std::unique_ptr<QWidget> create_main_screen(program_state& state);

// The real Qt boxes and open-file dialog, owned by the main window: they open centred over it and stay above it,
// which is always on top.
dialogs qt_dialogs(QWidget* owner);

// Qt's own texts (the boxes' buttons, the file dialog) in the system's language, or in Chinese when Qt has no
// translation for it; nullptr when no translation is installed at all. Keep it for the application's life.
std::unique_ptr<QTranslator> install_qt_translations(QCoreApplication& application);

// The folder the file dialog opens in on systems other than Windows: the user's documents folder, or home.
std::string user_documents_folder();

// The program's icon in every size it is drawn at, from 16 to 256 pixels.
QIcon application_icon();

// The Qt filter text for one entry: "label (*.a *.b)".
QString filter_text(const std::string& label, const std::string& patterns);

} // namespace velmora
