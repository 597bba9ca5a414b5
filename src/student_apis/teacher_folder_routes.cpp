// GET /api/teacher/shared-folders, /api/teacher/folder-content and /api/teacher/activities: a
// teacher browsing colleagues' shared folders and their own site.

#include "accounts/session_identity.h"
#include "common/text.h"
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

// Task folder names that are not activities: the submission stores of the site.
bool is_activity_name(const std::string& name) {
  // Only the name is judged, so `quiz1` counts as an activity while `.cache`, `data` and `uploads`
  // do not; whether the entry is a folder is checked by the caller.
  return !common::starts_with(name, ".") && name != "data" && name != "uploads";
}

}  // namespace

// Takes the folders that accessible_folders gives for kAllowOtherTeachers, passing the `teacher`
// query value on, and keeps only entries whose `teacher` differs from the signed-in teacher, so a
// teacher's own folders never appear in this list.
web::Response list_shared_folders(web::Request& request) {
  const auto teacher = accounts::get_current_teacher(request);
  if (!teacher) return teacher_apis::not_signed_in();
  return teacher_apis::answer_guarded("", [&] {
    Json folders = Json::array();
    for (Json& entry : teacher_apis::accessible_folders(teacher_apis::kAllowOtherTeachers,
                                                        teacher_apis::kDefaultFolderDepth,
                                                        request.query_value("teacher"))) {
      if (entry["teacher"] != *teacher) folders.push_back(std::move(entry));
    }
    Json answer = Json::object();
    answer["success"] = true;
    answer["folders"] = std::move(folders);
    return web::json_response(answer);
  });
}

// The folder is resolved and checked for existence before sharing is, so a missing folder answers
// 404 whoever asks, and only an existing one can answer 403. The owner browses without any share
// check; everyone else needs kAllowOtherTeachers on `owner/path`, which with no `path` is asked as
// `owner/`.
web::Response teacher_folder_content(web::Request& request) {
  const auto teacher = accounts::get_current_teacher(request);
  if (!teacher) return teacher_apis::not_signed_in();
  const std::string owner = request.query_value_or("teacher", "");
  if (owner.empty()) return web::json_message(false, "缺少教师参数", 400);
  const std::string path = request.query_value_or("path", "");
  const std::optional<fs::path> site = teacher_apis::site_folder(owner);
  const std::optional<fs::path> folder =
      site ? teacher_apis::resolve_below(*site, path) : std::nullopt;
  std::error_code error;
  if (!folder || !fs::is_directory(*folder, error)) {
    return web::json_message(false, "目录不存在", 404);
  }
  if (owner != *teacher &&
      !teacher_apis::check_permission(owner + "/" + path, teacher_apis::kAllowOtherTeachers)) {
    return web::json_message(false, "该文件夹未共享，无权访问", 403);
  }
  // Unlike the public and student listings, this one keeps metadata files and dot names visible
  // and merges metadata into the entries.
  teacher_apis::ListingRules rules;
  rules.hide_metadata_files = false;
  rules.hide_dot_names = false;
  rules.merge_metadata = true;
  Json answer = Json::object();
  answer["success"] = true;
  answer["items"] = teacher_apis::list_folder(*site, *folder, path, rules);
  return web::json_response(answer);
}

// Lists the site's direct children that are folders themselves, not links to folders, since
// symlink_status does not follow links, and that pass is_activity_name. They come in directory
// order, which the standard leaves unspecified. A missing site yields an empty list with success.
web::Response list_activities(web::Request& request) {
  const auto teacher = accounts::get_current_teacher(request);
  if (!teacher) return teacher_apis::not_signed_in();
  Json activities = Json::array();
  const std::optional<fs::path> site = teacher_apis::site_folder(*teacher);
  std::error_code error;
  if (site && fs::is_directory(*site, error)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(*site)) {
      const std::string name = entry.path().filename().string();
      std::error_code status_error;
      if (fs::is_directory(entry.symlink_status(status_error)) && is_activity_name(name)) {
        activities.push_back(name);
      }
    }
  }
  Json answer = Json::object();
  answer["success"] = true;
  answer["activities"] = std::move(activities);
  return web::json_response(answer);
}

}  // namespace student_apis
