/*
 * Handles the deletion of chosen records of one activity. delete_submissions checks the session,
 * the body's three fields and the caller's right to act for that teacher, then find_target
 * resolves the activity's data and uploads folders. Each listed name goes through delete_record,
 * which parses the record, removes the uploads its `_files` entries name through remove_uploads_of
 * and remove_upload, and then unlinks the record file. A failure on one name is collected as text
 * rather than ending the loop, so one answer reports both the deleted names and the errors.
 */
#include "submissions/submission_deletion_route.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "accounts/session_identity.h"
#include "common/logging.h"
#include "common/text.h"
#include "submissions/json_truth.h"
#include "submissions/record_files.h"
#include "submissions/site_folders.h"

namespace submissions {

namespace fs = std::filesystem;
using common::Json;

namespace {

// The activity whose records are deleted.
struct DeletionTarget {
  fs::path data;
  fs::path uploads;
};

// Both values must be text. The teacher goes through safe_teacher_path and the activity id through
// task_name_of, and the data folder must already be a directory, so an unknown activity yields
// nothing.
std::optional<DeletionTarget> find_target(const Json& teacher, const Json& activity_id) {
  if (!teacher.is_string() || !activity_id.is_string()) return std::nullopt;
  const auto site = safe_teacher_path(teacher.get<std::string>());
  const std::string task_name = task_name_of(activity_id.get<std::string>());
  if (!site || !is_usable_task_name(task_name)) return std::nullopt;
  const ActivityFolders folders = activity_folders(*site, task_name);
  std::error_code error;
  if (!fs::is_directory(folders.data, error)) return std::nullopt;
  return DeletionTarget{folders.data, folders.uploads};
}

// Gives a label for messages even when a list item is not text: the number 7 becomes "7", and
// invalid UTF-8 in the dump is replaced rather than thrown.
std::string name_text(const Json& name) {
  if (name.is_string()) return name.get<std::string>();
  return name.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Removes one upload named by a file entry; entries that name nothing removable are passed over.
void remove_upload(const Json& entry, const fs::path& uploads) {
  if (!entry.is_object()) return;
  auto saved = entry.find("saved_name");
  if (saved == entry.end() || !saved->is_string()) return;
  const std::string& saved_name = saved->get_ref<const std::string&>();
  if (!common::is_plain_name(saved_name)) return;
  const fs::path attachment = uploads / saved_name;
  std::error_code error;
  // A missing upload is skipped silently. A failed unlink of an existing one is only logged and
  // does not stop the record's deletion.
  if (!fs::exists(attachment, error)) return;
  if (::unlink(attachment.c_str()) != 0) {
    common::log_line("⚠️ 删除附件失败 " + attachment.string() + ": " +
                     std::strerror(errno));
  }
}

void remove_uploads_of(const Json& record, const fs::path& uploads) {
  if (!record.is_object()) return;
  auto files = record.find("_files");
  if (files == record.end() || !files->is_array()) return;
  for (const Json& entry : *files) remove_upload(entry, uploads);
}

// Deletes one record with its uploads; gives the error text, or nothing on success.
std::optional<std::string> delete_record(const Json& name, const DeletionTarget& target) {
  const std::string label = name_text(name);
  const fs::path record_path = target.data / label;
  std::error_code error;
  // Short-circuiting keeps the disk untouched for a non-text or non-plain name. All three cases
  // give the same not-found text under the label computed above.
  if (!name.is_string() || !common::is_plain_name(label) ||
      !fs::is_regular_file(record_path, error)) {
    return label + ": 文件不存在";
  }
  Json record;
  try {
    // A record that cannot be read or parsed is left in place together with its uploads.
    record = Json::parse(read_file_text(record_path));
  } catch (const std::exception&) {
    return label + ": 无法解析提交文件";
  }
  // Uploads are removed while the parsed `_files` list is still at hand, before the record file
  // that names them is unlinked.
  remove_uploads_of(record, target.uploads);
  if (::unlink(record_path.c_str()) != 0) return label + ": " + std::strerror(errno);
  return std::nullopt;
}

}  // namespace

web::Response delete_submissions(web::Request& request) {
  const auto current = accounts::get_current_teacher(request);
  if (!current) return web::json_message(false, "未登录", 401);
  const Json& body = request.json();
  if (!body.is_object()) throw web::HttpError{500};
  const Json teacher = value_or_null(body, "teacher");
  const Json activity_id = value_or_null(body, "activity_id");
  const Json filenames = value_or_null(body, "filenames");
  if (!is_given(teacher) || !is_given(activity_id) || !is_given(filenames) ||
      !filenames.is_array()) {
    return web::json_message(false, "缺少必要参数", 400);
  }
  // An admin may act for any teacher; anyone else must send their own name. The comparison is
  // between JSON values, so a non-text teacher never matches.
  if (teacher != *current && !accounts::is_admin(request)) {
    return web::json_message(false, "无权删除其他教师的数据", 403);
  }
  const auto target = find_target(teacher, activity_id);
  if (!target) return web::json_message(false, "任务数据目录不存在", 404);

  Json deleted = Json::array();
  Json errors = Json::array();
  // Names are handled in order. A name listed twice is deleted once and then reported as not
  // found, because the file is no longer a regular file.
  for (const Json& name : filenames) {
    if (auto failure = delete_record(name, *target)) {
      errors.push_back(*failure);
    } else {
      deleted.push_back(name);
    }
  }
  Json answer = Json::object();
  // The count is read before `deleted` is moved into the answer, since the moved-from array can no
  // longer be relied on.
  const std::size_t count = deleted.size();
  answer["success"] = true;
  answer["deleted"] = std::move(deleted);
  answer["errors"] = std::move(errors);
  answer["message"] = "成功删除 " + std::to_string(count) + " 条记录";
  return web::json_response(answer);
}

}  // namespace submissions
