#pragma once
// Storing one checked submission: its uploaded files under fresh names in the activity's upload
// folder, then its record under a fresh name in the activity's data folder.

#include <cstddef>
#include <string>

#include "common/json_file.h"
#include "submissions/submission_request.h"

namespace submissions {

struct StoredSubmission {
  std::string record_name;
  std::size_t file_count = 0;
};

// Makes the activity's folders, stores every upload and then the record, each synced to disk
// before this returns. Throws std::exception on failure; the files this call stored are then
// removed again, so a failed submission leaves no record and no upload behind.
StoredSubmission store_submission(const ValidSubmission& submission);

// The record as stored: teacher, activity_id, task_name, student_id, _server_timestamp, _files,
// then every further key in the order sent (a further key of one of the server's names replaces
// that value in place).
common::Json build_record(const ValidSubmission& submission, const std::string& server_timestamp,
                          common::Json file_entries);

}  // namespace submissions
