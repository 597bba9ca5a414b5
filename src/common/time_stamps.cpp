/*
 * Formats the current local time for stored records and file names. local_now splits one clock
 * reading into broken-down local fields and a microsecond remainder. format_local renders the
 * fields through strftime into a 64-byte buffer. Each public stamp is one strftime pattern, and
 * iso_timestamp_now appends the fraction itself.
 */
#include "common/time_stamps.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace common {
namespace {

struct LocalNow {
  std::tm fields{};
  long microseconds = 0;
};

LocalNow local_now() {
  const auto now = std::chrono::system_clock::now();
  const auto since_epoch =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch());
  // Integer division and remainder split the count: 1700000000123456 µs gives 1700000000 seconds
  // and 123456 microseconds.
  const std::time_t seconds = static_cast<std::time_t>(since_epoch.count() / 1000000);
  LocalNow result;
  result.microseconds = static_cast<long>(since_epoch.count() % 1000000);
  localtime_r(&seconds, &result.fields);
  return result;
}

std::string format_local(const std::tm& fields, const char* format) {
  char buffer[64];
  // strftime returns 0 when the text does not fit the buffer, so an oversized result becomes an
  // empty string.
  const std::size_t length = std::strftime(buffer, sizeof buffer, format, &fields);
  return std::string(buffer, length);
}

std::string format_now(const char* format) { return format_local(local_now().fields, format); }

}  // namespace

std::string iso_timestamp_now() {
  const LocalNow now = local_now();
  std::string text = format_local(now.fields, "%Y-%m-%dT%H:%M:%S");
  if (now.microseconds != 0) {
    char fraction[16];
    // %06ld pads with zeros, so 5000 µs becomes ".005000".
    std::snprintf(fraction, sizeof fraction, ".%06ld", now.microseconds);
    text += fraction;
  }
  return text;
}

std::string file_stamp_now() { return format_now("%Y%m%d_%H%M%S"); }

std::string compact_stamp_now() { return format_now("%Y%m%d%H%M%S"); }

std::string date_stamp_now() { return format_now("%Y%m%d"); }

double epoch_seconds_now() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration<double>(now).count();
}

}  // namespace common
