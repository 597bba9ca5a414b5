#pragma once
// The output copier: every line goes whole to standard output (or error), the daily log file
// and, while a desktop console exists, the log queue it drains.

#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// Opens "logs/app_<YYYYMMDD>.log" below the base folder for appending, or a kept temporary
// ".log" file when that fails (the fallback line then goes to standard output only).
// Gives the path of the file in use.
std::filesystem::path open_daily_log();

// The file opened by open_daily_log, or empty.
std::filesystem::path log_file_path();

// Writes one line (a line end is added) to standard output, the log file and the queue, all
// under one lock so that lines of different threads never mix. A text of white space only is
// dropped; a failure to write the log file is ignored.
void log_line(std::string_view line);

// As log_line, to standard error.
void log_error_line(std::string_view line);

// The console calls this once it exists; before that nothing is queued, so console mode
// never grows the queue.
void enable_log_queue();

// Takes every queued piece, oldest first; each piece is one line with its line end. For the
// console's timer.
std::deque<std::string> drain_log_queue();

// Flushes and closes the log file (at process end).
void close_daily_log();

}  // namespace common
