#pragma once
// Window mode: the start-up's end when the desktop console can be shown. The port is chosen
// (with a dialog when port 80 is taken), the banner logged, the server started on a background
// thread and the console run on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "web/router.h"

namespace app {

// The console's description: the two paragraphs about the system and the support line
// CONSOLE_SUPPORT_TEXT (a neutral line pointing to the school's administrator when unset),
// separated by empty lines.
std::string console_description();

// The console's link settings: CONSOLE_SUPPORT_CONTACT (the text the "技术支持" link shows) and
// CONSOLE_SOURCE_URL (the address the "开源地址" link opens; empty when unset).
std::string console_support_contact();
std::string console_source_url();

// Shows a modal error box when the desktop console is available; does nothing in console mode.
void show_error_dialog(const std::string& title, const std::string& text);

// Runs window mode to its end and ends the process: status 0 when the port dialog is cancelled
// (nothing is served), and status 0 after the clean stop (teacher data saved) once the operator
// confirms closing the console or a stop signal arrives. Only for builds with the console.
[[noreturn]] void run_window_mode(std::shared_ptr<const web::Router> router);

}  // namespace app
