#pragma once
// Local time stamps without zone, in the forms stored records and file names use.

#include <string>

namespace common {

// "2025-03-01T09:30:15.123456"; the fraction is left off when it is zero.
std::string iso_timestamp_now();

// "20250301_093015", for file names.
std::string file_stamp_now();

// "20250301093015", for damaged-copy names.
std::string compact_stamp_now();

// "20250301", the daily log file's date.
std::string date_stamp_now();

// Seconds since the epoch, with fraction.
double epoch_seconds_now();

}  // namespace common
