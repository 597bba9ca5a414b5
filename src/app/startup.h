#pragma once
// The process start: daily log, delivered defaults, data preparation, port choice and serving,
// in window mode (the desktop console) or, without a desktop window facility, in console mode.

#include <optional>
#include <string>
#include <vector>

#include "common/json_file.h"

namespace app {

// Prepares the stores: directories, the teacher list, the data system, and an administrator.
// Logs its fixed lines; ends the process with status 1 when the account store cannot be loaded
// (after the fatal line) or the directories cannot be made.
void initialize_system();

// The account lines logged at start-up, one per teacher record in store order:
// "  - {username} ({管理员|教师}) - 学科: {subject or 未设置}".
std::vector<std::string> teacher_list_lines(const common::Json& teachers);

// Gives the role `admin` to `teach`, or else to the first teacher, when no teacher is an
// administrator and the store has teachers; saves the store and gives the promoted user name.
std::optional<std::string> promote_administrator(common::Json& accounts);

// Under accounts_lock: loads the store, promotes an administrator when none exists, saves and
// logs the "🔝" line.
void ensure_administrator();

// CLASSROOM_PORT when set to a valid port (it replaces the port choice in both modes); an invalid
// value is logged and gives nothing.
std::optional<unsigned short> configured_port();

// CLASSROOM_PORT when set to a valid port, otherwise 80, or 8080 when 80 is in use.
unsigned short choose_console_port();

// The whole start-up sequence. Gives the exit status in console mode; window mode ends the
// process itself.
int run_application();

}  // namespace app
