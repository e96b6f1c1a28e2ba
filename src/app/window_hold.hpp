#pragma once

class QWidget;

namespace velmora {

// Holds a fixed-size window to its size and place whatever asks: on Windows a fixed-size frame has no sizing border,
// so Windows' own handling lets other programs maximise or resize it (ShowWindow, SetWindowPos, SC_MAXIMIZE); here
// those requests keep its size and position. Window managers elsewhere keep Qt's size hints already.
void hold_window_size(QWidget& window);

// Keeps Windows from taking a window that answers no messages during a long job for a hung one: no "(Not
// responding)" ghost whose close button offers to end the program midway. Nothing elsewhere.
void keep_windows_from_ghosting();

} // namespace velmora
