/*
 * Starts the text engine at the first frame or table that needs measuring and passes its measurer
 * to the layout functions. The callables from fitter() and table_overrun() share one state, so
 * whichever runs first makes the single start attempt, and its outcome serves all later calls. No
 * lock guards that state, so the calls must not overlap. With VELMORA_TEXT_ENGINE_MODULE defined,
 * the entry points come from a shared module through dlopen; otherwise they are linked in.
 */
#include "text_engine_loader.hpp"
#include "sentence.hpp"
#include "text_engine.hpp"
#include "text_engine_host.hpp"

#ifdef VELMORA_TEXT_ENGINE_MODULE
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

#include <stdexcept>

namespace velmora {

struct text_engine_loader::state
{
    std::function<void(const std::string&)> on_failure;
    bool tried = false;
    layout::text_measurer engine;
    // Null until a start is attempted, so the destructor stops nothing when no frame asked for the
    // engine.
    void (*stop)() = nullptr;

    // The engine, started at the first call; null when it could not start.
    const layout::text_measurer* measurer()
    {
        const layout::text_measurer& measure = get();
        return measure.metrics && measure.break_points ? &measure : nullptr;
    }

    const layout::text_measurer& get()
    {
        if (!tried) {
            // Set before the attempt: a failed start is not repeated for every frame, and
            // on_failure is called at most once.
            tried = true;
            try {
                start();
            } catch (const std::exception& error) {
                // Wipes whatever a failed start left behind; measurer() reads the empty measurer
                // as no engine.
                engine = {};
                if (on_failure)
                    on_failure(error.what());
            }
        }
        return engine;
    }

#ifdef VELMORA_TEXT_ENGINE_MODULE
    // The module's entry points, found by load.
    bool (*start_engine)(layout::text_measurer*) = nullptr;
    void (*stop_engine)() = nullptr;

    // Loads the module that sits beside the program; it stays loaded for the process's life, as Qt expects.
    void load()
    {
        if (start_engine)
            return;
        char program[PATH_MAX] = {};
        const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
        std::string folder = length > 0 ? std::string(program, static_cast<size_t>(length)) : std::string();
        // Keeps the slash: "/opt/v/app" gives "/opt/v/". When readlink fails, npos + 1 wraps to 0
        // and folder stays empty.
        folder = folder.substr(0, folder.find_last_of('/') + 1);
        // Beside the program in a build folder; installed, in the package's own library folder.
        std::string path = folder + VELMORA_TEXT_ENGINE_MODULE;
        // The path beside the program wins when both exist and stays when neither does, so dlopen
        // then supplies the reason for the failure.
        if (access(path.c_str(), F_OK) != 0 &&
            access((folder + "../lib/velmora/" VELMORA_TEXT_ENGINE_MODULE).c_str(), F_OK) == 0)
            path = folder + "../lib/velmora/" VELMORA_TEXT_ENGINE_MODULE;
        const auto refuse = [](const std::string& why) {
            return std::runtime_error(sentence(VELMORA_TR("app", "cannot load the text engine (%1), which fits the "
                                                                 "text to its shapes: reinstall Velmora, or keep "
                                                                 "%2 beside the program"),
                                               {why, VELMORA_TEXT_ENGINE_MODULE}));
        };
        // RTLD_NOW makes an undefined function fail here, in load(), rather than at its first call
        // during a job.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            throw refuse(dlerror());
        auto found_start =
            reinterpret_cast<bool (*)(layout::text_measurer*)>(dlsym(module, "velmora_start_text_engine"));
        auto found_stop = reinterpret_cast<void (*)()>(dlsym(module, "velmora_stop_text_engine"));
        if (!found_start || !found_stop)
            throw refuse(path);
        // Stored only once both are found: after a failed load start_engine is still null, so a
        // later call tries again.
        start_engine = found_start;
        stop_engine = found_stop;
    }

    void start()
    {
        load();
        // Recorded before starting, because a start that finds no usable font has already made the
        // Qt application, which must still be ended.
        stop = stop_engine;
        if (!start_engine(&engine))
            throw std::runtime_error(no_usable_font_message());
    }
#else
    void load() {}

    void start()
    {
        stop = velmora_stop_text_engine;
        if (!velmora_start_text_engine(&engine))
            throw std::runtime_error(no_usable_font_message());
    }
#endif
};

text_engine_loader::text_engine_loader(std::function<void(const std::string& why)> on_failure)
    : state_(std::make_unique<state>())
{
    state_->on_failure = std::move(on_failure);
}

text_engine_loader::~text_engine_loader()
{
    state_->engine = {}; // the measurer goes before the Qt application it measures with
    if (state_->stop)
        state_->stop();
}

void text_engine_loader::load()
{
    state_->load();
}

layout::frame_fitter text_engine_loader::fitter()
{
    state* engine = state_.get();
    return [engine](const layout::frame_layout& copy,
                    const layout::frame_layout* original) -> std::optional<pptx::autofit_scale> {
        try {
            const layout::text_measurer* measure = engine->measurer();
            if (!measure)
                return std::nullopt;
            return layout::fit_copy(copy, original, *measure);
        } catch (...) {
            return std::nullopt; // this frame gets a bare shrink-on-overflow
        }
    };
}

std::function<std::optional<double>(const layout::table_layout& table)> text_engine_loader::table_overrun()
{
    state* engine = state_.get();
    return [engine](const layout::table_layout& table) -> std::optional<double> {
        const layout::text_measurer* measure = engine->measurer();
        if (!measure)
            return std::nullopt;
        return layout::table_overrun(table, *measure);
    };
}

} // namespace velmora
