/*
 * Runs the start-up sequence: signal watcher, locations, router, daily log, folders and data
 * stores, then the desktop window or the console-mode server on a chosen port. Preparing the data
 * loads the teacher list, initialises the data system, logs one line per account and promotes an
 * administrator when none exists, under the account store's lock. A failure while preparing the
 * data ends the process with status 1. Any other exception is logged, shown in an error dialog and
 * also ends it with 1. In console mode, pending data is saved after the server returns, whatever
 * its status.
 */
#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "app/console_module.h"
#include "app/default_files.h"
#include "app/locations.h"
#include "app/network.h"
#include "app/process_end.h"
#include "app/route_map.h"
#include "app/server_launch.h"
#include "app/stop_signals.h"
#include "app/window_facility.h"
#include "app/window_mode.h"
#include "common/logging.h"
#include "data_manager/account_store.h"
#include "data_manager/data_system.h"
#include "data_manager/storage_paths.h"

namespace app {

namespace {

constexpr unsigned short kDefaultPort = 80;
constexpr unsigned short kFallbackPort = 8080;

std::string text_of(const common::Json& value) {
  // Strings lose their JSON quotes and everything else is dumped as JSON text: 5 gives "5", and
  // null gives "null".
  return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string teacher_line(const common::Json& teacher) {
  // A missing role counts as teacher; a record that is not an object gives "  -  (教师) - 学科: 未设置".
  const bool is_admin = teacher.is_object() &&
                        teacher.value("role", common::Json("teacher")) == common::Json("admin");
  std::string username;
  std::string subject = "未设置";
  if (teacher.is_object()) {
    if (teacher.contains("username")) username = text_of(teacher["username"]);
    if (teacher.contains("subject")) subject = text_of(teacher["subject"]);
  }
  return "  - " + username + " (" + (is_admin ? "管理员" : "教师") + ") - 学科: " + subject;
}

void log_teacher_list(const common::Json& teachers) {
  common::log_line("✅ 系统数据初始化成功");
  common::log_line("👨🏫 系统账号:");
  for (const auto& line : teacher_list_lines(teachers)) common::log_line(line);
}

// The account lines and the promotion; every error here is the fatal store error.
void prepare_accounts() {
  const common::Json teachers = data_manager::load_teachers();
  // The teacher list is read before the data system is initialised, and a failure in either step
  // throws into the fatal branch of initialize_system.
  if (!data_manager::initialize_data()) throw std::runtime_error("数据系统初始化失败");
  log_teacher_list(teachers.value("teachers", common::Json::array()));
  ensure_administrator();
}

void log_test_hooks_warning() {
#ifdef CLASSROOM_TEST_HOOKS
  common::log_line(
      "⚠️ 测试钩子已启用 "
      "(CLASSROOM_TEST_HOOKS)：此构建仅供测试，不可用于正式部署");
#endif
}

}  // namespace

std::vector<std::string> teacher_list_lines(const common::Json& teachers) {
  std::vector<std::string> lines;
  if (!teachers.is_array()) return lines;
  for (const auto& teacher : teachers) lines.push_back(teacher_line(teacher));
  return lines;
}

std::optional<std::string> promote_administrator(common::Json& accounts) {
  if (!accounts.is_object() || !accounts.contains("teachers")) return std::nullopt;
  common::Json& teachers = accounts["teachers"];
  if (!teachers.is_array() || teachers.empty()) return std::nullopt;
  common::Json* chosen = nullptr;
  for (auto& teacher : teachers) {
    if (!teacher.is_object()) continue;
    // Any administrator anywhere in the list stops the promotion, even after teach has already
    // been picked.
    if (teacher.value("role", common::Json()) == common::Json("admin")) return std::nullopt;
    if (chosen == nullptr && teacher.value("username", common::Json()) == common::Json("teach")) {
      chosen = &teacher;
    }
  }
  // Without a teach, the first record is used; if that record is not an object, nobody is
  // promoted.
  if (chosen == nullptr) chosen = &teachers.front();
  if (!chosen->is_object()) return std::nullopt;
  (*chosen)["role"] = "admin";
  return text_of(chosen->value("username", common::Json("")));
}

void ensure_administrator() {
  // Held across both load and save so that no other account write can slip in between them.
  std::lock_guard lock(data_manager::accounts_lock());
  common::Json accounts = data_manager::load_accounts();
  const auto promoted = promote_administrator(accounts);
  if (!promoted) return;
  // The log line appears only when the save succeeds; a failed save passes silently.
  if (data_manager::save_accounts(accounts)) {
    common::log_line("🔝 未找到管理员账号，已将 " + *promoted + " 设为管理员");
  }
}

void initialize_system() {
  common::log_line("🔧 初始化系统数据...");
  try {
    data_manager::ensure_directories();
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ 数据初始化失败: ") + error.what());
    // Only the directory failure opens a dialog; the account failure below is logged and then ends
    // the process without one.
    show_error_dialog("启动失败", std::string("数据初始化失败:\n") + error.what() +
                                      "\n\n请检查日志文件: " + common::log_file_path().string());
    exit_now(1);
  }
  try {
    prepare_accounts();
  } catch (const std::exception& error) {
    common::log_line(
        std::string(
            "❌ 致命错误: 无法加载 accounts.json，程序将退出。请检查文件或修复后重试。错误: ") +
        error.what());
    exit_now(1);
  }
}

std::optional<unsigned short> configured_port() {
  const char* text = std::getenv("CLASSROOM_PORT");
  if (text == nullptr || *text == '\0') return std::nullopt;
  try {
    std::size_t used = 0;
    const int port = std::stoi(text, &used);
    // The whole text must be a number in range: "8080x" stops after four characters, and "0" and
    // "70000" fall outside 1–65535, so each is logged and ignored.
    if (used == std::string(text).size() && port >= 1 && port <= 65535) {
      return static_cast<unsigned short>(port);
    }
  } catch (const std::exception&) {
  }
  common::log_line(std::string("⚠️ CLASSROOM_PORT 无效: ") + text + "，改用默认端口选择");
  return std::nullopt;
}

unsigned short choose_console_port() {
  if (const auto configured = configured_port()) return *configured;
  // Port 80 counts as taken when a local connection to it succeeds.
  return is_port_in_use(kDefaultPort) ? kFallbackPort : kDefaultPort;
}

int run_application() {
  // The desktop window facility is tested once, before anything else runs.
  const bool window_mode = desktop_window_available();
  try {
    start_stop_signal_watcher();
    configure_locations();
    auto router = build_router();
    common::open_daily_log();
    log_test_hooks_warning();
    initialize_folders();
    initialize_system();
    common::log_line("✅ 数据初始化成功");
    if (window_mode) run_window_mode(std::move(router));
    if (const std::string problem = console_module_problem(); !problem.empty()) {
      common::log_line("⚠️ 桌面控制台模块无法加载: " + problem);
    }
    common::log_line("⚠️ 桌面窗口功能不可用，以控制台模式运行");
    const int status = run_server(choose_console_port(), std::move(router));
    // Runs whether the server stopped cleanly or failed to bind, so data changed during the run is
    // written either way.
    finish_clean_stop();
    common::close_daily_log();
    return status;
  } catch (const std::exception& error) {
    const std::string report = std::string("程序发生未捕获的异常:\n") + error.what();
    common::log_line(report);
    show_error_dialog("程序错误", report);
    exit_now(1);
  }
}

}  // namespace app
