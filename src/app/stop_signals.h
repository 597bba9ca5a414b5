#pragma once
// A clean stop on SIGINT and SIGTERM: the signals are taken by one watcher thread, which asks
// the running server to stop so that the main thread can save what is pending and exit.

#include <functional>

namespace app {

// Blocks SIGINT and SIGTERM in the calling thread and in every thread started after it. Call
// first thing in main, before any other thread exists.
void block_stop_signals();

// Starts the thread that waits for SIGINT or SIGTERM; on the first one it logs the stop and runs
// the stop action, if one is set.
void start_stop_signal_watcher();

// True once a stop signal has arrived.
bool stop_requested();

// Does what a stop signal does, without the signal: marks the stop as requested, then runs the
// stop action and the stop listener, if set. The desktop console's confirmed close uses it.
void request_stop();

// Sets (nothing: clears) a second action run on every stop request after the stop action; in
// window mode it ends the console so that the main thread can save and exit.
void set_stop_listener(std::function<void()> listener);

// Sets the action that stops the running service (nothing: none). Gives false, without setting
// it, when a stop signal has already arrived, so the caller stops at once instead.
bool set_stop_action(std::function<void()> stop);

}  // namespace app
