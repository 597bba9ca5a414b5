// GET /api/public/folders and GET /api/public/folder-content: what everybody may browse.

#include <algorithm>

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

struct SiteFolder {
  fs::path site;
  fs::path folder;
};

// The existing folder a full path names: the first component is the site, the rest is resolved
// below that site folder. Nothing when the site name is not a folder name, the rest leaves the
// site, or the result is not a folder.
std::optional<SiteFolder> folder_of_full_path(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  const std::size_t slash = text.find('/');
  const std::string teacher = text.substr(0, slash);
  const std::string rest = slash == std::string::npos ? "" : text.substr(slash + 1);
  const std::optional<fs::path> site = teacher_apis::site_folder(teacher);
  if (!site) return std::nullopt;
  const std::optional<fs::path> folder = teacher_apis::resolve_below(*site, rest);
  std::error_code error;
  if (!folder || !fs::is_directory(*folder, error)) return std::nullopt;
  return SiteFolder{*site, *folder};
}

}  // namespace

web::Response list_public_folders(web::Request& request) {
  return teacher_apis::answer_guarded("", [&] {
    Json answer = Json::object();
    answer["success"] = true;
    answer["folders"] = teacher_apis::accessible_folders(
        teacher_apis::kPublic, teacher_apis::kDefaultFolderDepth, request.query_value("teacher"));
    return web::json_response(answer);
  });
}

web::Response public_folder_content(web::Request& request) {
  const std::string path = request.query_value_or("path", "");
  if (path.empty()) return web::json_message(false, "缺少路径参数", 400);
  if (!teacher_apis::check_permission(path, teacher_apis::kPublic)) {
    return web::json_message(false, "文件夹未公开或无权访问", 403);
  }
  const std::optional<SiteFolder> found = folder_of_full_path(path);
  if (!found) return web::json_message(false, "目录不存在", 404);
  teacher_apis::ListingRules rules;
  rules.hide_metadata_files = true;
  rules.hide_dot_names = true;
  Json answer = Json::object();
  answer["success"] = true;
  answer["items"] = teacher_apis::list_folder(found->site, found->folder, path, rules);
  return web::json_response(answer);
}

}  // namespace student_apis
