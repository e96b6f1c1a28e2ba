#pragma once

#include "frame_layout.hpp"

#include <functional>
#include <memory>
#include <string>

namespace velmora {

// Qt's text engine for a program without a window. It runs on a thread of its own, started with the first frame to
// fit: the engine starts and lays frames out while the job's requests go on, and a job that fits no frame never
// pays for Qt Gui and the fonts. When it cannot start, on_failure is told why once (on the engine's thread) and
// every frame gets a bare shrink-on-overflow. The engine and its thread end with this object.
class text_engine_loader
{
public:
    explicit text_engine_loader(std::function<void(const std::string& why)> on_failure);
    ~text_engine_loader();
    text_engine_loader(const text_engine_loader&) = delete;
    text_engine_loader& operator=(const text_engine_loader&) = delete;

    // Fits frames in the order they come; the answers are valid after this object is gone too.
    layout::frame_fitter fitter();

private:
    struct state;
    std::shared_ptr<state> state_;
};

} // namespace velmora
