#pragma once

#include "frame_layout.hpp"

#include <functional>
#include <memory>
#include <string>

namespace velmora {

// Qt's text engine for a program without a window, started at the first frame to fit, on the job's thread: a job
// that fits no frame never pays for Qt Gui and the fonts. When it cannot start, on_failure is told why once and
// every frame gets a bare shrink-on-overflow. The engine ends with this object.
class text_engine_loader
{
public:
    explicit text_engine_loader(std::function<void(const std::string& why)> on_failure);
    ~text_engine_loader();
    text_engine_loader(const text_engine_loader&) = delete;
    text_engine_loader& operator=(const text_engine_loader&) = delete;

    // Finds the engine's module and its entry points without starting it; throws saying why when the program
    // cannot fit frames at all (its module missing or broken). Nothing to find where the engine is linked in.
    void load();

    // Fits each frame when it is asked; valid while this object lives.
    layout::frame_fitter fitter();

    // Lays each table out as layout::table_overrun does; nothing without an engine. Valid while this object lives.
    std::function<std::optional<double>(const layout::table_layout& table)> table_overrun();

private:
    struct state;
    std::unique_ptr<state> state_;
};

} // namespace velmora
