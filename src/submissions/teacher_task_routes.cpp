/*
 * Serves two routes over the folders of the signed-in teacher's site, with the teacher taken from
 * the session only. list_teacher_tasks lists every subfolder as a task with its `.task.json`
 * metadata and page address. delete_teacher_task removes one task folder with everything in it.
 */
#include "submissions/teacher_task_routes.h"

#include <system_error>

#include "accounts/session_identity.h"
#include "submissions/record_files.h"
#include "submissions/route_answers.h"
#include "submissions/site_folders.h"

namespace submissions {

namespace fs = std::filesystem;
using common::Json;

namespace {

// A folder's metadata from its ".task.json"; an empty object when it has none, or one that
// cannot be read or is not an object.
Json folder_metadata(const fs::path& folder) {
  try {
    // Bad JSON gives a discarded value, not an object, and the catch handles a file that cannot be
    // read, so every failure ends in the empty object.
    Json metadata = Json::parse(read_file_text(folder / ".task.json"), nullptr, false);
    if (metadata.is_object()) return metadata;
  } catch (const std::exception&) {
  }
  return Json::object();
}

Json task_entry(const std::string& teacher, const fs::path& folder) {
  const std::string name = folder.filename().string();
  Json entry = Json::object();
  entry["name"] = name;
  entry["meta"] = folder_metadata(folder);
  entry["url"] = "/templates/" + teacher + "/" + name + "/index.html";
  return entry;
}

Json task_entries(const std::string& teacher) {
  Json tasks = Json::array();
  const auto site = safe_teacher_path(teacher);
  std::error_code error;
  if (!site || !fs::is_directory(*site, error)) return tasks;
  // Listing the site without an error code throws on failure, which the route turns into the
  // server error answer. An entry whose type cannot be examined is simply skipped.
  for (const fs::directory_entry& entry : fs::directory_iterator(*site)) {
    std::error_code examined;
    if (entry.is_directory(examined)) tasks.push_back(task_entry(teacher, entry.path()));
  }
  return tasks;
}

}  // namespace

web::Response list_teacher_tasks(web::Request& request) {
  const auto current = accounts::get_current_teacher(request);
  if (!current) return not_signed_in_answer();
  try {
    Json answer = Json::object();
    answer["success"] = true;
    answer["tasks"] = task_entries(*current);
    return web::json_response(answer);
  } catch (const std::exception& error) {
    return server_error_answer(error);
  }
}

web::Response delete_teacher_task(web::Request& request) {
  const auto current = accounts::get_current_teacher(request);
  if (!current) return not_signed_in_answer();
  const auto site = safe_teacher_path(*current);
  const auto folder =
      site ? resolve_in_site(*site, request.route_value("task_name")) : std::nullopt;
  std::error_code error;
  // A name that resolves to the site folder itself is treated as not found, so the whole site is
  // never removed as one task.
  if (!folder || *folder == *site || !fs::is_directory(*folder, error)) {
    return web::json_message(false, "任务不存在", 404);
  }
  fs::remove_all(*folder, error);
  // remove_all reports through `error`, which answers 500 with the system's message; content
  // removed before the failure stays removed.
  if (error) return web::json_message(false, error.message(), 500);
  return web::json_message(true, "任务删除成功");
}

}  // namespace submissions
