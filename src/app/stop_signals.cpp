/*
 * Turns SIGINT and SIGTERM into one stop request, handled on a watcher thread, and lets the server
 * and the window console register what runs on it. A single mutex guards the flag and both
 * callbacks. request_stop runs the callbacks while it holds that mutex, so a callback must not
 * call back into these functions.
 */
#include "app/stop_signals.h"

#include <pthread.h>

#include <csignal>
#include <mutex>
#include <thread>

#include "common/logging.h"

namespace app {

namespace {

std::mutex stop_mutex;
bool stop_signal_arrived = false;
std::function<void()> stop_action;
std::function<void()> stop_listener;

sigset_t stop_signal_set() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

void wait_for_stop_signal() {
  const sigset_t signals = stop_signal_set();
  int signal_number = 0;
  // sigwait receives the signal only because main blocked both signals for every thread
  // beforehand; on an error it simply waits again. The thread handles one signal and then ends.
  while (sigwait(&signals, &signal_number) != 0) {
  }
  common::log_line(signal_number == SIGINT
                       ? "🛑 收到中断信号 (SIGINT)，正在停止服务..."
                       : "🛑 收到终止信号 (SIGTERM)，正在停止服务...");
  request_stop();
}

}  // namespace

void block_stop_signals() {
  const sigset_t signals = stop_signal_set();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void start_stop_signal_watcher() { std::thread(wait_for_stop_signal).detach(); }

void request_stop() {
  std::lock_guard lock(stop_mutex);
  stop_signal_arrived = true;
  if (stop_action) stop_action();
  if (stop_listener) stop_listener();
}

void set_stop_listener(std::function<void()> listener) {
  std::lock_guard lock(stop_mutex);
  stop_listener = std::move(listener);
}

bool stop_requested() {
  std::lock_guard lock(stop_mutex);
  return stop_signal_arrived;
}

bool set_stop_action(std::function<void()> stop) {
  std::lock_guard lock(stop_mutex);
  if (stop_signal_arrived && stop) return false;
  stop_action = std::move(stop);
  return true;
}

}  // namespace app
