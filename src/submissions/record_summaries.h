#pragma once
// What a listing needs of each record file, kept between requests so that a growing activity
// is not parsed whole on every listing. Entries are keyed by folder, file name and file identity,
// so the answers are the same as from a fresh read of every file.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace submissions {

struct RecordSummary {
  bool is_record = false;                   // the file parses to a JSON object
  std::optional<std::string> student_text;  // `student_id` when it is a text
  std::string sort_key;                     // `_server_timestamp` when it is a text, else empty
};

struct SummarisedRecord {
  std::string name;
  RecordSummary summary;
};

// The summaries of every regular ".json" file of the folder, in directory-listing order; files
// that cannot be read or parsed are summarised as not records. Throws std::runtime_error when
// the folder cannot be listed. Safe to call from any number of threads.
std::vector<SummarisedRecord> summarise_records(const std::filesystem::path& data_folder);

// Forgets every kept summary (tests compare against a fresh read).
void forget_record_summaries();

}  // namespace submissions
