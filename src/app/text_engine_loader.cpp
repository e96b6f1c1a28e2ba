#include "text_engine_loader.hpp"
#include "sentence.hpp"
#include "text_engine.hpp"
#include "text_engine_host.hpp"

#include <QThread>

#ifdef VELMORA_TEXT_ENGINE_MODULE
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velmora {

struct text_engine_loader::state
{
    // A frame to fit and where its answer goes.
    struct fit_task
    {
        layout::frame_layout copy;
        std::optional<layout::frame_layout> original;
        std::promise<std::optional<pptx::autofit_scale>> scale;
    };

    std::function<void(const std::string&)> on_failure;
    bool tried = false;
    layout::text_measurer engine;
    void (*stop)() = nullptr;

    // Everything the engine does, from its start to its end, happens on this thread: its Qt application belongs
    // to it. A QThread, not a thread Qt would adopt: on Windows Qt watches adopted threads, and the program then
    // never ended.
    std::unique_ptr<QThread> worker;
    std::future<void> engine_ended;
    std::mutex queue_lock;
    std::condition_variable queue_changed;
    std::deque<fit_task> queue;
    bool closing = false;

    void work(std::promise<void> ended)
    {
        for (;;) {
            fit_task task;
            {
                std::unique_lock<std::mutex> lock(queue_lock);
                queue_changed.wait(lock, [this] { return closing || !queue.empty(); });
                if (queue.empty())
                    break;
                task = std::move(queue.front());
                queue.pop_front();
            }
            try {
                task.scale.set_value(layout::fit_copy(task.copy, task.original ? &*task.original : nullptr, get()));
            } catch (...) {
                task.scale.set_value(std::nullopt); // a bare shrink-on-overflow for this frame
            }
        }
        engine = {};
        if (stop)
            stop();
        ended.set_value();
        // The thread never ends by itself. A thread still on its way out when the program ends (QThread::wait
        // returns before the system is done with it) can be cut off holding the Windows loader's lock, and the
        // program then never ends; a thread that sleeps is cut off harmlessly.
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }

    // The engine, started at the first call; throws when it could not start.
    const layout::text_measurer& get()
    {
        if (!tried) {
            tried = true;
            try {
                start();
            } catch (const std::exception& error) {
                if (on_failure)
                    on_failure(error.what());
            }
        }
        if (!engine.metrics || !engine.break_points)
            throw std::runtime_error("no text engine"); // untranslated: the fit catches it and leaves a bare autofit
        return engine;
    }

#ifdef VELMORA_TEXT_ENGINE_MODULE
    // Loads the module that sits beside the program; it stays loaded for the process's life, as Qt expects.
    void start()
    {
        char program[PATH_MAX] = {};
        const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
        std::string folder = length > 0 ? std::string(program, static_cast<size_t>(length)) : std::string();
        folder = folder.substr(0, folder.find_last_of('/') + 1);
        const std::string path = folder + VELMORA_TEXT_ENGINE_MODULE;
        const auto refuse = [](const std::string& why) {
            return std::runtime_error(sentence(VELMORA_TR("app", "cannot load the text engine (%1): the text of each "
                                                                 "frame is not fitted to its shape"),
                                               {why}));
        };
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            throw refuse(dlerror());
        auto start_engine =
            reinterpret_cast<bool (*)(layout::text_measurer*)>(dlsym(module, "velmora_start_text_engine"));
        stop = reinterpret_cast<void (*)()>(dlsym(module, "velmora_stop_text_engine"));
        if (!start_engine || !stop)
            throw refuse(path);
        if (!start_engine(&engine))
            throw std::runtime_error(no_usable_font_message());
    }
#else
    void start()
    {
        stop = velmora_stop_text_engine;
        if (!velmora_start_text_engine(&engine))
            throw std::runtime_error(no_usable_font_message());
    }
#endif
};

text_engine_loader::text_engine_loader(std::function<void(const std::string& why)> on_failure)
    : state_(std::make_shared<state>())
{
    state_->on_failure = std::move(on_failure);
}

text_engine_loader::~text_engine_loader()
{
    {
        std::lock_guard<std::mutex> lock(state_->queue_lock);
        state_->closing = true;
    }
    state_->queue_changed.notify_one();
    if (!state_->worker)
        return;
    state_->engine_ended.wait(); // it fits what is queued, then ends the engine
    // Its thread sleeps until the program ends, and a QThread must outlive its thread: it is never deleted, not
    // even by the program's end.
    static auto* sleeping = new std::vector<QThread*>;
    sleeping->push_back(state_->worker.release());
}

layout::frame_fitter text_engine_loader::fitter()
{
    std::shared_ptr<state> shared = state_;
    return [shared](layout::frame_layout copy, std::optional<layout::frame_layout> original) {
        state::fit_task task{std::move(copy), std::move(original), {}};
        layout::fit_answer answer = task.scale.get_future();
        {
            std::lock_guard<std::mutex> lock(shared->queue_lock);
            if (shared->closing) { // the engine has ended: a bare shrink-on-overflow
                task.scale.set_value(std::nullopt);
                return answer;
            }
            if (!shared->worker) {
                std::promise<void> ended;
                std::future<void> engine_ended = ended.get_future();
                std::unique_ptr<QThread> worker(QThread::create(
                    [raw = shared.get(), ended = std::move(ended)]() mutable { raw->work(std::move(ended)); }));
                worker->start();
                if (!worker->isRunning()) // no thread to be had: this frame gets a bare shrink-on-overflow
                    throw std::runtime_error("no thread for the text engine"); // untranslated: never shown
                shared->worker = std::move(worker);
                shared->engine_ended = std::move(engine_ended);
            }
            shared->queue.push_back(std::move(task));
        }
        shared->queue_changed.notify_one();
        return answer;
    };
}

} // namespace velmora
