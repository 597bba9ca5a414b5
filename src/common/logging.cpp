/*
 * Copies every log line to a console stream, an optional log file and an optional in-memory queue,
 * under one mutex. open_daily_log picks the file, either the dated file in the base folder's logs/
 * or else a kept temporary file, and can be called again to switch files. write_piece drops blank
 * lines, adds the line end and writes to all destinations while holding the lock. The queue fills
 * only after enable_log_queue and is emptied by drain_log_queue; close_daily_log flushes and
 * releases the file.
 */
#include "common/logging.h"

#include <stdlib.h>
#include <unistd.h>
#include <utf8proc.h>

#include <cstdio>
#include <iostream>
#include <system_error>

#include "common/folders.h"
#include "common/text.h"
#include "common/time_stamps.h"

namespace common {
namespace {

// One lock for every destination, so that a line reaches each of them whole and in the same
// order everywhere.
std::mutex output_mutex;
std::FILE* log_file = nullptr;          // guarded by output_mutex
std::filesystem::path log_path;         // guarded by output_mutex
bool queue_enabled = false;             // guarded by output_mutex
std::deque<std::string> queued_pieces;  // guarded by output_mutex

bool is_blank(std::string_view text) {
  // Blank means every code point is ASCII white space (including 0x1C–0x1F and NEL 0x85) or lies
  // in the Unicode separator categories Zs, Zl or Zp; an empty text is blank too, so empty lines
  // are dropped.
  for (const char32_t code_point : decode_utf8(text)) {
    const bool ascii_space = code_point == U' ' || (code_point >= 0x09 && code_point <= 0x0D) ||
                             (code_point >= 0x1C && code_point <= 0x1F) || code_point == 0x85;
    const utf8proc_category_t category =
        utf8proc_category(static_cast<utf8proc_int32_t>(code_point));
    const bool separator = category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
                           category == UTF8PROC_CATEGORY_ZP;
    if (!ascii_space && !separator) {
      return false;
    }
  }
  return true;
}

// The caller must hold output_mutex; the path is cleared even when no file was open.
void close_log_file_locked() {
  if (log_file != nullptr) {
    std::fflush(log_file);
    std::fclose(log_file);
    log_file = nullptr;
  }
  log_path.clear();
}

// A kept file "classroom_XXXXXX.log" in the system's temporary folder.
std::FILE* open_temporary_log(std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) {
    folder = "/tmp";
  }
  std::string name = (folder / "classroom_XXXXXX.log").string();
  // The suffix length 4 keeps ".log" in place while mkstemps replaces the six X's and creates the
  // file exclusively; the file is not removed afterwards.
  const int descriptor = ::mkstemps(name.data(), 4);
  if (descriptor < 0) {
    return nullptr;
  }
  std::FILE* file = ::fdopen(descriptor, "a");
  if (file == nullptr) {
    ::close(descriptor);
    return nullptr;
  }
  path = name;
  return file;
}

void write_piece(std::ostream& stream, std::string_view line) {
  if (is_blank(line)) {
    return;
  }
  // The piece is built before the lock is taken, so the lock covers only the writes.
  std::string piece(line);
  piece += '\n';
  std::lock_guard<std::mutex> lock(output_mutex);
  stream << piece << std::flush;
  if (log_file != nullptr) {
    std::fwrite(piece.data(), 1, piece.size(), log_file);
    std::fflush(log_file);
  }
  if (queue_enabled) {
    queued_pieces.push_back(std::move(piece));
  }
}

}  // namespace

std::filesystem::path open_daily_log() {
  const std::filesystem::path logs_folder = base_folder() / "logs";
  const std::filesystem::path daily_path = logs_folder / ("app_" + date_stamp_now() + ".log");
  std::lock_guard<std::mutex> lock(output_mutex);
  // Any file already open is closed first, so a later call for a new date swaps files without
  // leaking the old one.
  close_log_file_locked();
  std::error_code error;
  std::filesystem::create_directories(logs_folder, error);
  if (!error) {
    log_file = std::fopen(daily_path.c_str(), "a");
  }
  if (log_file != nullptr) {
    log_path = daily_path;
    return log_path;
  }
  std::filesystem::path temporary_path;
  log_file = open_temporary_log(temporary_path);
  if (log_file == nullptr) {
    // With no file at all the path stays empty, and lines still reach the streams and the queue.
    return {};
  }
  log_path = temporary_path;
  // Only standard output: the line tells where the log went, before any copy exists.
  std::cout << "⚠️ 无法写入日志目录 " << logs_folder.string()
            << "，使用临时文件: " << log_path.string() << std::endl;
  return log_path;
}

std::filesystem::path log_file_path() {
  std::lock_guard<std::mutex> lock(output_mutex);
  return log_path;
}

void log_line(std::string_view line) { write_piece(std::cout, line); }

void log_error_line(std::string_view line) { write_piece(std::cerr, line); }

void enable_log_queue() {
  std::lock_guard<std::mutex> lock(output_mutex);
  queue_enabled = true;
}

std::deque<std::string> drain_log_queue() {
  std::lock_guard<std::mutex> lock(output_mutex);
  std::deque<std::string> pieces;
  // The swap hands over every queued piece in one step and leaves the queue empty for the next
  // drain.
  pieces.swap(queued_pieces);
  return pieces;
}

void close_daily_log() {
  std::lock_guard<std::mutex> lock(output_mutex);
  close_log_file_locked();
}

}  // namespace common
