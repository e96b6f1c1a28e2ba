/*
 * Removes guarded files when a signal asks the program to end, then raises that signal again under
 * its former disposition. Both guard classes share one set of handlers, counted by guards_alive:
 * the first guard installs them and the last one restores what was there. While holding_back is
 * set, the handler only kills the watched group and notes the signal, and the destructor of
 * ending_held_back finishes the work.
 */
#include "ending_guard.hpp"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace velmora {
namespace {

constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int signal_count = 3;
constexpr int slot_count = 8;

// Read by the signal handler: fixed storage, and a slot counts only once its path is whole.
char guarded_paths[slot_count][4096];
volatile sig_atomic_t slot_used[slot_count];
volatile sig_atomic_t holding_back = 0;
volatile sig_atomic_t held_child = 0;
volatile sig_atomic_t pending_signal = 0;
struct sigaction previous_actions[signal_count];
bool installed[signal_count];
int guards_alive = 0;

void remove_guarded_files()
{
    for (int i = 0; i < slot_count; ++i) {
        if (slot_used[i])
            unlink(guarded_paths[i]);
    }
}

// Gives the signal its former disposition back; true when it had one of ours to give back.
bool restore(int signal_number)
{
    for (int i = 0; i < signal_count; ++i) {
        if (ending_signals[i] == signal_number && installed[i]) {
            sigaction(signal_number, &previous_actions[i], nullptr);
            installed[i] = false;
            return true;
        }
    }
    return false;
}

extern "C" void on_ending_signal(int signal_number)
{
    if (holding_back) {
        // A negative number makes kill address the whole process group.
        if (held_child > 0)
            kill(-held_child, SIGKILL);
        // The first request decides how the program ends; later ones do not replace it.
        if (!pending_signal)
            pending_signal = signal_number;
        return;
    }
    remove_guarded_files();
    restore(signal_number);
    raise(signal_number); // delivered, to the program's former disposition, once this handler returns
}

void install()
{
    if (guards_alive++ > 0)
        return;
    for (int i = 0; i < signal_count; ++i) {
        struct sigaction action = {};
        action.sa_handler = on_ending_signal;
        sigemptyset(&action.sa_mask);
        sigaction(ending_signals[i], nullptr, &previous_actions[i]);
        // An ignored signal keeps SIG_IGN and is not marked installed, so restore() passes over
        // it.
        installed[i] = previous_actions[i].sa_handler != SIG_IGN;
        if (installed[i])
            sigaction(ending_signals[i], &action, nullptr);
    }
}

void uninstall()
{
    if (--guards_alive > 0)
        return;
    for (int signal_number : ending_signals)
        restore(signal_number);
}

} // namespace

temporary_file_guard::temporary_file_guard(const std::filesystem::path& temporary)
{
    const std::string native = temporary.string();
    // The terminator needs a byte too, so 4095 bytes is the longest path guarded. A longer one, or
    // a ninth file, leaves slot_ at -1 and the guard does nothing.
    if (native.size() >= sizeof guarded_paths[0])
        return;
    for (int i = 0; i < slot_count; ++i) {
        if (!slot_used[i]) {
            std::memcpy(guarded_paths[i], native.c_str(), native.size() + 1);
            // Raised only after the copy, since a signal may arrive between any two steps.
            slot_used[i] = 1;
            slot_ = i;
            install();
            return;
        }
    }
}

temporary_file_guard::~temporary_file_guard()
{
    if (slot_ < 0)
        return;
    // Cleared before the handlers go, so a signal from here on leaves this file alone.
    slot_used[slot_] = 0;
    uninstall();
}

ending_held_back::ending_held_back()
{
    install();
    holding_back = 1;
}

void ending_held_back::watch_child(int process_group)
{
    held_child = process_group;
}

ending_held_back::~ending_held_back()
{
    // From here a new signal is handled at once instead of being noted.
    holding_back = 0;
    held_child = 0;
    if (const int signal_number = pending_signal) {
        pending_signal = 0;
        remove_guarded_files();
        // If the former disposition lets the program go on, uninstall() still runs and skips this
        // signal, already restored.
        if (restore(signal_number))
            raise(signal_number);
    }
    uninstall();
}

bool ending_requested()
{
    return pending_signal != 0;
}

} // namespace velmora
