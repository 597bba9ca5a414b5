/*
 * Runs window mode and supplies the console's texts. The port is chosen from the setting, from
 * port 80 when free, or from the operator's dialog. The banner is logged, the server runs on a
 * detached thread, and the desktop console runs on the calling thread until it quits. After that,
 * the code waits a bounded time for the server before the clean stop and exit. Without
 * CLASSROOM_HAS_CONSOLE, only the texts and an error dialog that does nothing remain, and
 * run_window_mode exits with status 1.
 */
#include "app/window_mode.h"

#include <chrono>
#include <future>
#include <thread>

#include "app/console_operator.h"
#include "app/network.h"
#include "app/process_end.h"
#include "app/server_launch.h"
#include "app/startup.h"
#include "app/startup_banner.h"
#include "app/stop_signals.h"
#include "app/window_facility.h"
#include "common/logging.h"
#include "common/settings.h"

#ifdef CLASSROOM_HAS_CONSOLE
#include "app/console_module.h"
#endif

namespace app {

namespace {

// These fallbacks are used only when CONSOLE_SUPPORT_TEXT or CONSOLE_SUPPORT_CONTACT is not set.
constexpr const char* kDefaultSupportText = "技术支持：请联系本校的信息技术管理员。";
constexpr const char* kDefaultSupportContact = "如需技术支持，请联系本校的信息技术管理员。";

std::string setting_or(const char* name, const char* fallback) {
  return common::setting(name).value_or(fallback);
}

#ifdef CLASSROOM_HAS_CONSOLE
constexpr unsigned short kDefaultPort = 80;
constexpr unsigned short kFallbackPort = 8080;
constexpr auto kServerStopWait = std::chrono::seconds(10);

// CLASSROOM_PORT when set; else 80 when free; else the operator's answer to the port dialog
// (nothing when cancelled, 8080 when the dialog fails).
std::optional<unsigned short> choose_window_port() {
  // A configured port is used without checking whether it is already taken.
  if (const auto configured = configured_port()) return configured;
  if (!is_port_in_use(kDefaultPort)) return kDefaultPort;
  common::log_line("端口 " + std::to_string(kDefaultPort) + " 已被占用，请选择其他端口");
  const console::PortDialogResult result = desktop_console()->ask_port(kDefaultPort);
  switch (result.answer) {
    case console::PortAnswer::entered:
      return result.port;
    case console::PortAnswer::cancelled:
      return std::nullopt;
    // A failed dialog falls through to the log line below and to port 8080, so the server still
    // starts.
    case console::PortAnswer::failed:
      break;
  }
  common::log_line("端口选择对话框失败: " + result.error + "，将使用默认端口 " +
                   std::to_string(kFallbackPort));
  return kFallbackPort;
}

// Builds one access URL per local address, so two addresses give two URLs. The console's stop
// button calls request_stop, the same path a stop signal takes.
console::ConsoleSettings console_settings(const std::vector<std::string>& addresses,
                                          unsigned short port) {
  console::ConsoleSettings settings;
  for (const auto& address : addresses) {
    settings.access_urls.push_back(generate_access_url(address, port));
  }
  settings.description = console_description();
  settings.support_contact = console_support_contact();
  settings.source_url = console_source_url();
  settings.operator_changed = set_console_operator;
  settings.stop_service = request_stop;
  return settings;
}

// The server on a thread that does not keep the process alive; the future is ready once it ends.
std::future<void> start_server_thread(unsigned short port,
                                      std::shared_ptr<const web::Router> router) {
  // The promise is shared with the thread so it outlives this function. The future becomes ready
  // only after run_server returns.
  auto finished = std::make_shared<std::promise<void>>();
  std::future<void> result = finished->get_future();
  std::thread([port, router = std::move(router), finished] {
    run_server(port, router);
    finished->set_value();
  }).detach();
  return result;
}
#endif

}  // namespace

std::string console_description() {
  return std::string(
             "一句话生成互动网站，轻松实现作业发布评测、实时教学评价，制作发布网站和聊天一样简单！"
             "\n\n"
             "一键生成和发布多用户内网数据采集分析、无需配置内置数据库、多套成熟模板、本地化隐私保"
             "护。"
             "\n\n") +
         setting_or("CONSOLE_SUPPORT_TEXT", kDefaultSupportText);
}

std::string console_support_contact() {
  return setting_or("CONSOLE_SUPPORT_CONTACT", kDefaultSupportContact);
}

std::string console_source_url() { return setting_or("CONSOLE_SOURCE_URL", ""); }

void show_error_dialog(const std::string& title, const std::string& text) {
#ifdef CLASSROOM_HAS_CONSOLE
  if (desktop_window_available()) desktop_console()->show_error_box(title, text);
#else
  (void)title;
  (void)text;
#endif
}

#ifdef CLASSROOM_HAS_CONSOLE
void run_window_mode(std::shared_ptr<const web::Router> router) {
  const console::ConsoleFunctions& desktop = *desktop_console();
  // Runs before choose_window_port, whose port dialog needs the console application.
  desktop.ensure_application();
  const auto port = choose_window_port();
  if (!port) {
    common::log_line("用户取消了操作，程序将退出");
    exit_now(0);
  }
  const std::vector<std::string> addresses = get_local_ips();
  const std::string main_address = addresses.empty() ? "127.0.0.1" : addresses.front();
  for (const auto& line : banner_lines(generate_access_url(main_address, *port), *port)) {
    common::log_line(line);
  }
  std::future<void> server_end = start_server_thread(*port, std::move(router));
  // After the listener is set, a stop that was requested before this point is forwarded by hand,
  // so it is not lost.
  set_stop_listener(desktop.quit_console);
  if (stop_requested()) desktop.quit_console();
  desktop.run_console(console_settings(addresses, *port));
  // The confirmed close or a stop signal: no request is in flight while the data is saved.
  server_end.wait_for(kServerStopWait);
  finish_clean_stop();
  exit_now(0);
}
#else
// Builds without the console end here with status 1.
void run_window_mode(std::shared_ptr<const web::Router>) { exit_now(1); }
#endif

}  // namespace app
