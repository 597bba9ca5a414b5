#pragma once
// The desktop console as the start-up sees it: the port dialog, the console window's run, error
// boxes. No toolkit types appear here, so the start-up compiles the same with or without them.
// The server reaches these through ConsoleFunctions, which a console module loaded at run time
// hands out (see app/console_module.h): a server without a desktop never maps the toolkit.

#include <functional>
#include <string>
#include <vector>

#include "common/json_file.h"

namespace console {

// What the console shows and whom it tells about the operator's actions.
struct ConsoleSettings {
  // The access address of each local address at the chosen port, in the order of the addresses.
  std::vector<std::string> access_urls{};
  std::string description{};      // paragraphs separated by an empty line
  std::string support_contact{};  // shown by the "技术支持" link
  std::string source_url{};       // opened by the "开源地址" link
  // Told the new operator record {username, name, role} at each sign-in, null at sign-out.
  std::function<void(common::Json)> operator_changed{};
  // Called once the operator confirms closing the window; the service is to stop.
  std::function<void()> stop_service{};
};

// How the port dialog ended.
enum class PortAnswer { entered, cancelled, failed };

struct PortDialogResult {
  PortAnswer answer = PortAnswer::failed;
  unsigned short port = 0;  // when entered: 1024 to 65535
  std::string error{};      // when failed: why the dialog could not be shown
};

// Makes the toolkit's application object on the calling thread (the main thread) unless one
// exists. Needs a reachable display.
void ensure_application();

// Shows the modal whole-number dialog "端口选择" telling that `occupied_port` is taken and asking
// for a port from 1024 to 65535 (other input is refused and asked again).
PortDialogResult ask_port(unsigned short occupied_port);

// Builds and shows the console window, then runs the calling thread's event loop until
// quit_console(). The window's log pump drains the log queue from then on.
void run_console(const ConsoleSettings& settings);

// From any thread: ends the event loop of run_console (at once, or as soon as it starts).
void quit_console();

// A modal error box; a failure to show it is ignored.
void show_error_box(const std::string& title, const std::string& text);

// The entry points above as one table.
struct ConsoleFunctions {
  void (*ensure_application)();
  PortDialogResult (*ask_port)(unsigned short occupied_port);
  void (*run_console)(const ConsoleSettings& settings);
  void (*quit_console)();
  void (*show_error_box)(const std::string& title, const std::string& text);
};

// This console's table.
const ConsoleFunctions& console_functions();

}  // namespace console

// The console module's one exported entry, looked up by name after loading it.
extern "C" const console::ConsoleFunctions* classroom_console_functions();
