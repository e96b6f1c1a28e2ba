#pragma once

#include "program_state.hpp"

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

// The real Qt boxes and open-file dialog.
dialogs qt_dialogs();

// The Qt filter text for one entry: "label (*.a *.b)".
QString filter_text(const std::string& label, const std::string& patterns);

} // namespace velmora
