#pragma once
// Reading back the records of one activity for the pages' listing: filtered by student, newest
// first, one page at a time.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/json_file.h"

namespace submissions {

struct RecordPage {
  std::size_t total = 0;              // records after the student filter
  std::vector<common::Json> records;  // the page, each with `_filename`
};

// Every record object of the data folder (files that cannot be read or parsed, or are not
// objects, are left out silently); with a filter, only those whose `student_id` is that very
// text. Sorted by `_server_timestamp` as text, greatest first (missing or not a text counts as
// empty), stably; then the page of `offset` and `limit` (see page_bounds). A missing folder
// gives an empty page. Throws std::runtime_error when the folder cannot be listed.
RecordPage list_record_page(const std::filesystem::path& data_folder,
                            const std::optional<std::string>& student_filter, long long offset,
                            long long limit);

}  // namespace submissions
