// GET /api/student/accessible-folders and /api/student/folder-content: a signed-in private
// student browsing the task folders that the student's own teacher opened to students.

#include "accounts/session_identity.h"
#include "common/text.h"
#include "student_apis/body_fields.h"
#include "student_apis/route_handlers.h"
#include "teacher_apis/folder_lists.h"
#include "teacher_apis/listing_entries.h"
#include "teacher_apis/permissions.h"
#include "teacher_apis/request_values.h"
#include "teacher_apis/site_paths.h"

namespace student_apis {

namespace fs = std::filesystem;
using common::Json;

namespace {

// The teacher the signed-in student belongs to; empty when the identity names none.
std::string teacher_of(const Json& student) {
  const Json teacher = member(student, "teacher");
  return teacher.is_string() ? teacher.get<std::string>() : "";
}

// A student's full path: teacher, task folder and the sub-path below it ("" for none).
struct StudentPath {
  std::string teacher;
  std::string task;
  std::string sub_path;
};

std::optional<StudentPath> split_student_path(const std::string& path) {
  const std::vector<std::string> parts = common::split(path, '/');
  if (parts.size() < 2) return std::nullopt;
  StudentPath split{parts[0], parts[1], ""};
  for (std::size_t index = 2; index < parts.size(); ++index) {
    if (index > 2) split.sub_path += '/';
    split.sub_path += parts[index];
  }
  return split;
}

// The task folder and the folder a student path names, when that folder is the task folder or
// lies below it (links applied) and exists.
struct OpenFolder {
  fs::path task;
  fs::path folder;
};

std::optional<OpenFolder> folder_within_task(const StudentPath& path) {
  const std::optional<fs::path> site = teacher_apis::site_folder(path.teacher);
  if (!site) return std::nullopt;
  const std::optional<fs::path> task = teacher_apis::resolve_below(*site, path.task);
  const std::optional<fs::path> folder = teacher_apis::resolve_below(
      *site, path.sub_path.empty() ? path.task : path.task + "/" + path.sub_path);
  std::error_code error;
  if (!task || !folder || !teacher_apis::lies_within(*task, *folder) ||
      !fs::is_directory(*folder, error)) {
    return std::nullopt;
  }
  return OpenFolder{*task, *folder};
}

}  // namespace

web::Response list_student_folders(web::Request& request) {
  const std::optional<Json> student = accounts::get_current_student(request);
  if (!student) return teacher_apis::not_signed_in();
  const std::string teacher = teacher_of(*student);
  if (teacher.empty()) return web::json_message(false, "学生所属教师信息缺失", 400);
  Json answer = Json::object();
  answer["success"] = true;
  answer["folders"] = teacher_apis::student_open_task_folders(teacher);
  return web::json_response(answer);
}

web::Response student_folder_content(web::Request& request) {
  const std::optional<Json> student = accounts::get_current_student(request);
  if (!student) return teacher_apis::not_signed_in();
  const std::string path = request.query_value_or("path", "");
  if (path.empty()) return web::json_message(false, "缺少路径参数", 400);
  const std::optional<StudentPath> parts = split_student_path(path);
  if (!parts) return web::json_message(false, "路径格式错误", 400);
  if (parts->teacher != teacher_of(*student)) {
    return web::json_message(false, "无权访问其他教师的文件夹", 403);
  }
  if (!teacher_apis::student_access(parts->teacher, parts->task)) {
    return web::json_message(false, "无权访问该文件夹", 403);
  }
  const std::optional<OpenFolder> open = folder_within_task(*parts);
  if (!open) return web::json_message(false, "目录不存在", 404);
  std::string listed = parts->teacher + "/" + parts->task;
  if (!parts->sub_path.empty()) listed += "/" + parts->sub_path;
  teacher_apis::ListingRules rules;
  rules.hide_metadata_files = true;
  rules.hide_dot_names = true;
  Json answer = Json::object();
  answer["success"] = true;
  // Links are described only while they stay inside the open task folder.
  answer["items"] = teacher_apis::list_folder(open->task, open->folder, listed, rules);
  answer["currentPath"] = path;
  return web::json_response(answer);
}

}  // namespace student_apis
