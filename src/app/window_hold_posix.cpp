/*
 * Gives both calls empty bodies, so callers need no platform check.
 */
#include "window_hold.hpp"

namespace velmora {

void hold_window_size(QWidget&) {}

void keep_windows_from_ghosting() {}

} // namespace velmora
