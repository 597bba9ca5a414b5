// POST /api/teacher/rename: a new name for a file or folder, in the same parent folder.

#include "common/logging.h"
#include "teacher_apis/entry_transfers.h"
#include "teacher_apis/folder_metadata.h"
#include "teacher_apis/request_values.h"
#include "teacher_apis/route_handlers.h"
#include "teacher_apis/site_scope.h"

namespace teacher_apis {

namespace fs = std::filesystem;

namespace {

// The folder's metadata with `name` set, when it has a ".task.json" holding an object; a file
// that is unreadable or holds something else is left as it is.
std::optional<Json> renamed_metadata(const fs::path& entry, const std::string& new_name) {
  std::error_code error;
  const fs::path file = entry / kMetadataFileName;
  if (!fs::is_directory(fs::symlink_status(entry, error)) ||
      !fs::is_regular_file(fs::symlink_status(file, error))) {
    return std::nullopt;
  }
  try {
    Json metadata = common::read_json_file(file);
    if (!metadata.is_object()) return std::nullopt;
    metadata["name"] = new_name;
    return metadata;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

web::Response rename_entry(web::Request& request) {
  return answer_guarded("服务器错误: ", [&] {
    if (auto refusal = require_sign_in(request)) return *refusal;
    const Json& body = object_body(request);
    const std::string requested = text_member_or(body, "path", "");
    const std::string new_name = text_member_or(body, "newName", "");
    if (requested.empty() || new_name.empty()) return web::json_message(false, "缺少参数", 400);
    SiteScope scope;
    if (auto refusal = check_site_access(request, teacher_from_body(body),
                                         {"无权操作根目录", "无权操作其他教师目录"}, scope)) {
      return *refusal;
    }
    const std::optional<fs::path> entry = scope.resolve(requested);
    std::error_code error;
    if (!entry || scope.is_base(*entry) || !fs::exists(fs::symlink_status(*entry, error))) {
      return web::json_message(false, "路径不存在", 404);
    }
    // A NUL byte would silently cut the name short at the system call.
    if (new_name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
      return web::json_message(false, "名称不能包含路径分隔符", 400);
    }
    const fs::path renamed = entry->parent_path() / new_name;
    if (fs::exists(fs::symlink_status(renamed, error))) {
      return web::json_message(false, "目标名称已存在", 400);
    }
    try {
      std::optional<Json> metadata;
      if (!scope.root_mode()) metadata = renamed_metadata(*entry, new_name);
      if (!rename_no_replace(*entry, renamed)) {
        return web::json_message(false, "目标名称已存在", 400);
      }
      if (metadata && !write_folder_metadata(renamed, *metadata)) {
        throw std::runtime_error("保存元数据失败");
      }
    } catch (const std::exception& failure) {
      common::log_line(std::string("重命名失败: ") + failure.what());
      return web::json_message(false, std::string("重命名失败: ") + failure.what(), 500);
    }
    return web::json_message(true, "重命名成功");
  });
}

}  // namespace teacher_apis
