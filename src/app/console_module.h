#pragma once
// The desktop console is a module of its own ("classroom-console.so" beside the executable),
// loaded only when a window is to be shown: a server run without a desktop never maps the window
// toolkit and its libraries, which would otherwise make up half of its resident memory.

#include <string>

#include "console/desktop_console.h"

namespace app {

// The console's entry points: the ones handed to use_linked_console, else those of the module,
// loaded on the first call. Nothing when the module cannot be loaded; why is then in
// console_module_problem().
const console::ConsoleFunctions* desktop_console();

// Why the module could not be loaded (empty when it was, or was not tried).
std::string console_module_problem();

// For programs that link the console in (its tests): use these entry points, load no module.
void use_linked_console(const console::ConsoleFunctions& functions);

}  // namespace app
