/*
 * Writes a checked submission. store_submission checks name lengths, makes the activity's data and
 * uploads folders, copies each upload under a fresh name, builds the record through build_record,
 * stores it under a fresh name and then syncs the folders. The paths of uploads stored so far are
 * kept so that any exception removes them before it is rethrown. build_record sets the server's
 * keys first, and further keys can overwrite them.
 */
#include "submissions/submission_store.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "common/time_stamps.h"
#include "submissions/durable_files.h"
#include "submissions/folder_syncs.h"
#include "submissions/record_names.h"
#include "submissions/site_folders.h"

namespace submissions {

namespace fs = std::filesystem;
using common::Json;

namespace {

// The longest single name the file systems we run on accept, in bytes.
constexpr std::size_t longest_file_name = 255;

// Refuses, before anything is written, names that the file system would refuse half way
// through the submission.
void check_names(const ValidSubmission& submission, const std::string& record_name) {
  // The record name is built from the same stamp and student id that the record's name maker uses
  // later, so a student id that makes it over 255 bytes fails here, before any folder or file
  // exists.
  for (const std::string* name : {&submission.teacher, &submission.task_name, &record_name}) {
    if (name->size() > longest_file_name) throw std::runtime_error(std::strerror(ENAMETOOLONG));
  }
}

// Removes the uploads a failed submission had already stored.
void remove_stored(const std::vector<fs::path>& stored) {
  for (const fs::path& path : stored) {
    std::error_code ignored;
    // Removal errors are ignored so that cleanup cannot replace the exception the caller rethrows.
    fs::remove(path, ignored);
  }
}

Json file_entry(const ValidSubmission& submission, const UploadPart& upload,
                const std::string& saved_name, std::uintmax_t size) {
  Json entry = Json::object();
  entry["original_name"] = upload.original_name;
  entry["saved_name"] = saved_name;
  entry["size"] = size;
  // For example, teacher "t1", task "quiz" and saved name "a.pdf" give
  // "/templates/t1/uploads/quiz/a.pdf".
  entry["url"] =
      "/templates/" + submission.teacher + "/uploads/" + submission.task_name + "/" + saved_name;
  return entry;
}

}  // namespace

Json build_record(const ValidSubmission& submission, const std::string& server_timestamp,
                  Json file_entries) {
  Json record = Json::object();
  record["teacher"] = submission.teacher;
  record["activity_id"] = submission.activity_id;
  record["task_name"] = submission.task_name;
  record["student_id"] = submission.student_id;
  record["_server_timestamp"] = server_timestamp;
  record["_files"] = std::move(file_entries);
  for (const auto& [key, value] : submission.further.items()) record[key] = value;
  return record;
}

StoredSubmission store_submission(const ValidSubmission& submission) {
  const std::string stamp = common::file_stamp_now();
  check_names(submission, record_file_name(stamp, submission.student_id));
  const ActivityFolders folders = activity_folders(submission.site, submission.task_name);
  make_folders_durably(folders.data);
  make_folders_durably(folders.uploads);

  std::vector<fs::path> stored;
  StoredFile record_file;
  try {
    Json entries = Json::array();
    for (const UploadPart& upload : submission.uploads) {
      const StoredFile file = store_new_file(
          folders.uploads, [&] { return upload_file_name(stamp, upload.extension); },
          copy_of(upload.temporary_path));
      // The path is recorded as soon as the file exists, so a failure on a later upload or on the
      // record also removes this one.
      stored.push_back(folders.uploads / file.name);
      entries.push_back(file_entry(submission, upload, file.name, file.size));
    }
    const std::string record_text = common::to_stored_text(
        build_record(submission, common::iso_timestamp_now(), std::move(entries)));
    record_file = store_new_file(
        folders.data, [&] { return record_file_name(stamp, submission.student_id); },
        text_of(record_text));
  } catch (...) {
    // Only uploads are in `stored`. The record is the last write, so when it throws there is no
    // record to remove.
    remove_stored(stored);
    throw;
  }
  // The answer promises the record is on disk, so its folder entries must be too.
  if (!stored.empty()) sync_folder_together(folders.uploads);
  // The data folder is synced even with no uploads, because it always gains the record.
  sync_folder_together(folders.data);
  return StoredSubmission{record_file.name, submission.uploads.size()};
}

}  // namespace submissions
