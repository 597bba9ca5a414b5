/*
 * Starts and stops the data system. initialize_data loads and counts the account store and the
 * shared data, then starts two background threads: one runs the teacher-data auto-save pass, the
 * other purges expired codes. Both threads share one Workers state: a mutex, a condition variable
 * and a stopping flag that stop_background_workers sets to wake them early and end them. A fatal
 * load error goes through a replaceable exit handler, so tests can observe it without the process
 * ending.
 */
#include "data_manager/data_system.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>
#include <utility>

#include "common/json_file.h"
#include "common/logging.h"
#include "data_manager/account_store.h"
#include "data_manager/code_registries.h"
#include "data_manager/shared_data.h"
#include "data_manager/storage_paths.h"
#include "data_manager/teacher_data_cache.h"

namespace data_manager {
namespace {

// Never destroyed, so a worker still running while the process ends is neither joined nor
// terminated by a destructor: the process simply ends with it.
struct Workers {
  std::mutex lock;
  std::condition_variable wake;
  bool stopping = false;
  WorkerIntervals intervals;
  std::thread auto_save;
  std::thread sms_cleanup;
};

Workers& workers() {
  static auto* instance = new Workers();
  return *instance;
}

// Flushes output and closes the daily log before std::exit, so the fatal log line reaches its
// file.
void exit_process(int status) {
  std::cout.flush();
  std::fflush(nullptr);
  common::close_daily_log();
  std::exit(status);
}

std::function<void(int)>& fatal_exit_handler() {
  static auto* handler = new std::function<void(int)>(exit_process);
  return *handler;
}

// Waits one interval (or until stopped), runs the pass, and repeats.
template <typename Pass>
void run_periodically(std::chrono::milliseconds interval, const char* worker_name, Pass pass) {
  auto& state = workers();
  std::unique_lock lock(state.lock);
  // The predicate makes wait_for give true only when stopping is set, so each timeout runs one
  // pass. The lock is released during the pass, so a stop can set the flag and then waits for that
  // pass to end.
  while (!state.wake.wait_for(lock, interval, [&] { return state.stopping; })) {
    lock.unlock();
    try {
      pass();
    } catch (const std::exception& error) {
      common::log_line(std::string("❌ ") + worker_name + "出错: " + error.what());
    }
    lock.lock();
  }
}

template <typename Pass>
bool start_worker(std::thread Workers::*slot, std::chrono::milliseconds WorkerIntervals::*interval,
                  const char* worker_name, Pass pass) {
  auto& state = workers();
  std::lock_guard lock(state.lock);
  std::thread& thread = state.*slot;
  // A joinable thread is one started and not yet taken by stop_background_workers, so a second
  // start gives false.
  if (thread.joinable()) {
    return false;
  }
  // The interval is copied when the thread starts, so set_worker_intervals changes only workers
  // started afterwards.
  thread = std::thread(run_periodically<Pass>, state.intervals.*interval, worker_name, pass);
  return true;
}

std::size_t list_length(const Json& value, const char* key) {
  // A missing key, a non-list value or a non-object gives zero, so the count line never throws.
  if (!value.is_object() || !value.contains(key) || !value[key].is_array()) {
    return 0;
  }
  return value[key].size();
}

void log_account_counts(const Json& accounts) {
  common::log_line("✅ 账号数据已加载: " + std::to_string(list_length(accounts, "teachers")) +
                   " 位教师, " + std::to_string(list_length(accounts, "students")) + " 名学生, " +
                   std::to_string(list_length(accounts, "classes")) + " 个班级");
}

}  // namespace

void set_worker_intervals(WorkerIntervals intervals) {
  auto& state = workers();
  std::lock_guard lock(state.lock);
  state.intervals = intervals;
}

bool start_auto_save() {
  const bool started = start_worker(&Workers::auto_save, &WorkerIntervals::auto_save,
                                    "自动保存线程", [] { run_auto_save_pass(); });
  if (started) {
    common::log_line("🔄 自动保存线程已启动 (每1分钟检查一次)");
  }
  return started;
}

bool start_sms_cleanup() {
  const bool started = start_worker(&Workers::sms_cleanup, &WorkerIntervals::sms_cleanup,
                                    "短信数据清理线程", [] { cleanup_expired_data(); });
  if (started) {
    common::log_line("🧹 短信数据清理线程已启动 (每5分钟检查一次)");
  }
  return started;
}

void stop_background_workers() {
  auto& state = workers();
  std::thread auto_save;
  std::thread sms_cleanup;
  {
    std::lock_guard lock(state.lock);
    state.stopping = true;
    // The threads are moved out under the lock and joined after it is released. A worker needs the
    // lock to see the flag and return, so joining while holding it would never end.
    auto_save = std::move(state.auto_save);
    sms_cleanup = std::move(state.sms_cleanup);
  }
  state.wake.notify_all();
  for (std::thread* thread : {&auto_save, &sms_cleanup}) {
    if (thread->joinable()) {
      thread->join();
    }
  }
  // The flag is cleared only after both joins, so a restarted worker does not start from a stale
  // stop.
  std::lock_guard lock(state.lock);
  state.stopping = false;
}

int stop_data_system() {
  stop_background_workers();
  // The final save runs after the workers end, so no auto-save pass runs at the same time.
  return save_all_modified_teacher_data();
}

void set_fatal_exit_handler(std::function<void(int)> handler) {
  // An empty function restores the default exit.
  fatal_exit_handler() = handler ? std::move(handler) : std::function<void(int)>(exit_process);
}

bool initialize_data() {
  common::log_line("🚀 初始化数据系统...");
  ensure_directories();
  try {
    log_account_counts(load_accounts());
  } catch (const std::exception&) {
    common::log_line("❌ 致命错误: 无法加载 accounts.json，程序将退出。请检查文件或修复后重试。");
    // The default handler never returns; false is reached only with a handler that returns, as in
    // tests.
    fatal_exit_handler()(1);
    return false;
  }
  load_shared_data_to_memory();
  common::log_line(
      "✅ 共享数据已加载: " + std::to_string(list_length(get_shared_data(), "promptTemplates")) +
      " 个提示词模板");
  // The workers start only once both loads have succeeded.
  start_auto_save();
  start_sms_cleanup();
  common::log_line("✅ 数据系统初始化完成");
  return true;
}

}  // namespace data_manager
