#pragma once
// The teacher signed in at the desktop console: written by the console on the main thread, read
// by the route that reports it on worker threads. Always replaced whole.

#include "common/json_file.h"

namespace app {

// The operator record {username, name, role}, or null when nobody is signed in at the console.
common::Json console_operator();

// Replaces the operator record whole; null signs the operator out.
void set_console_operator(common::Json record);

}  // namespace app
