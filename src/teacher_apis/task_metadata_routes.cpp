// GET and PUT /api/teacher/tasks/<path:task_path>: reading and updating one folder's metadata.

#include "accounts/session_identity.h"
#include "common/folders.h"
#include "teacher_apis/folder_metadata.h"
#include "teacher_apis/request_values.h"
#include "teacher_apis/route_handlers.h"
#include "teacher_apis/site_paths.h"

namespace teacher_apis {

namespace {

// True when the installation's ai.json restricts teachers who are not administrators to the
// `public` key. Throws when ai.json exists but cannot be read as JSON.
bool only_public_key_for_teachers() {
  const std::filesystem::path file = common::base_folder() / "ai.json";
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return false;
  const Json settings = common::read_json_file(file);
  if (!settings.is_object()) return false;
  auto setup = settings.find("site_setup");
  if (setup == settings.end() || !setup->is_object()) return false;
  auto restriction = setup->find("public_file_for_teacher");
  // Only the JSON text "true" counts; a JSON boolean true or any other value leaves teachers
  // unrestricted.
  return restriction != setup->end() && *restriction == "true";
}

void merge_update(Json& metadata, const Json& update, bool only_public) {
  if (!only_public) {
    // Top-level members of the update replace those of the metadata whole; nested objects are not
    // merged.
    for (const auto& [key, value] : update.items()) metadata[key] = value;
    return;
  }
  // Other members of a restricted update are dropped without an error.
  if (update.contains("public")) metadata["public"] = update["public"];
}

}  // namespace

web::Response get_task_metadata(web::Request& request) {
  return answer_guarded("服务器错误: ", [&] {
    const std::optional<std::string> current = accounts::get_current_teacher(request);
    if (!current) return not_signed_in();
    const bool administrator = accounts::is_admin(request);
    // An absent value means the teacher's own site; the comparison below then refuses a
    // non-administrator's other or empty value with 403.
    const std::string teacher = request.query_value("teacher").value_or(*current);
    if (teacher != *current && !administrator) {
      return web::json_message(false, "无权访问", 403);
    }
    // Only administrators reach this with an empty value. Refusing root mode means the non-empty
    // target makes resolution_base pick one site folder as the base.
    if (teacher.empty()) return web::json_message(false, "根目录模式下需要明确指定教师", 400);
    const std::optional<std::filesystem::path> folder =
        resolve_site_path(*current, administrator, request.route_value("task_path"), teacher);
    if (!folder) return web::json_message(false, "无效的路径", 400);
    return web::json_response({{"success", true}, {"meta", read_folder_metadata(*folder)}});
  });
}

web::Response update_task_metadata(web::Request& request) {
  return answer_guarded("服务器错误: ", [&] {
    const std::optional<std::string> current = accounts::get_current_teacher(request);
    if (!current) return not_signed_in();
    const std::optional<std::string> teacher = request.query_value("teacher");
    // Unlike reading, an update must name the site explicitly, even the teacher's own.
    if (!teacher || teacher->empty()) {
      return web::json_message(false, "更新元数据必须指定教师", 403);
    }
    const bool administrator = accounts::is_admin(request);
    if (*teacher != *current && !administrator) return web::json_message(false, "无权操作", 403);
    const std::optional<std::filesystem::path> folder =
        resolve_site_path(*current, administrator, request.route_value("task_path"), teacher);
    if (!folder) return web::json_message(false, "无效的路径", 400);
    const Json& update = request.json();
    if (!update.is_object()) return web::json_message(false, "无效的元数据", 400);
    Json metadata = read_folder_metadata(*folder);
    // The restriction applies to non-administrators only. ai.json is read on every update, and a
    // parse error there becomes a 500 answer through answer_guarded.
    merge_update(metadata, update, only_public_key_for_teachers() && !administrator);
    // The metadata read above, with the update merged in, is written back whole.
    if (!write_folder_metadata(*folder, metadata)) {
      return web::json_message(false, "保存失败", 500);
    }
    return web::json_message(true, "更新成功");
  });
}

}  // namespace teacher_apis
