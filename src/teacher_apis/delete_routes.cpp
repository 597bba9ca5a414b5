// DELETE /api/teacher/files and POST /api/teacher/files/batch-delete.

#include <set>

#include "teacher_apis/folder_metadata.h"
#include "teacher_apis/request_values.h"
#include "teacher_apis/route_handlers.h"
#include "teacher_apis/site_scope.h"

namespace teacher_apis {

namespace fs = std::filesystem;

namespace {

// Shared by both routes, so a single delete and a batch delete refuse root and other-site requests
// with the same texts.
const RefusalTexts kOperateTexts{"无权操作根目录", "无权操作其他教师目录"};

// A resolved path that names an existing entry other than the resolution base itself.
std::optional<fs::path> existing_entry(const SiteScope& scope, const std::string& requested) {
  std::optional<fs::path> path = scope.resolve(requested);
  std::error_code error;
  // The resolution base itself is never returned, so no request can remove a whole site or the
  // root. symlink_status is used so that a dangling link still counts as existing and can itself
  // be removed.
  if (!path || scope.is_base(*path) || !fs::exists(fs::symlink_status(*path, error))) {
    return std::nullopt;
  }
  return path;
}

// The folders data, uploads and ai_website directly inside the current teacher's own site.
bool is_protected_folder(const SiteScope& scope, const fs::path& path) {
  // Only folders directly inside own_site are protected: a "data" folder one level deeper is not.
  // When own_site gives nothing, no folder is protected.
  static const std::set<std::string> kProtected{"data", "uploads", "ai_website"};
  const std::optional<fs::path> own_site = scope.own_site();
  std::error_code error;
  return own_site && fs::is_directory(path, error) && path.parent_path() == *own_site &&
         kProtected.count(path.filename().string()) > 0;
}

}  // namespace

web::Response delete_entry(web::Request& request) {
  return answer_guarded("", [&] {
    if (auto refusal = require_sign_in(request)) return *refusal;
    const Json& body = object_body(request);
    auto confirm = body.find("confirm");
    // The value must count as true under is_granted. For example true, 1 or "yes" pass, while
    // false, 0, "" or a missing key get 400.
    if (confirm == body.end() || !is_granted(*confirm)) {
      return web::json_message(false, "请确认删除操作", 400);
    }
    SiteScope scope;
    if (auto refusal = check_site_access(request, teacher_from_body(body), kOperateTexts, scope)) {
      return *refusal;
    }
    const std::optional<fs::path> path = existing_entry(scope, text_member_or(body, "path", ""));
    if (!path) return web::json_message(false, "路径不存在", 404);
    if (is_protected_folder(scope, *path)) {
      const std::string name = path->filename().string();
      return web::json_message(false, "禁止删除系统保护文件夹“" + name + "”，您只能删除其中的文件",
                               403);
    }
    // Removes a folder together with everything in it. A failure throws out of the lambda into
    // answer_guarded.
    fs::remove_all(*path);
    return web::json_message(true, "删除成功");
  });
}

web::Response batch_delete(web::Request& request) {
  return answer_guarded("", [&] {
    if (auto refusal = require_sign_in(request)) return *refusal;
    const Json& body = object_body(request);
    const Json paths = list_member(body, "paths");
    // An empty or missing list is refused before any access check is made.
    if (paths.empty()) return web::json_message(false, "请选择要删除的路径", 400);
    SiteScope scope;
    if (auto refusal = check_site_access(request, teacher_from_body(body), kOperateTexts, scope)) {
      return *refusal;
    }
    int deleted = 0;
    Json errors = Json::array();
    // Each path is handled on its own. A missing path or a removal that throws is recorded in
    // errors, and the loop goes on to the next.
    for (const Json& item : paths) {
      const std::string requested = item_text(item);
      const std::optional<fs::path> path = existing_entry(scope, requested);
      if (!path) {
        errors.push_back(requested + ": 不存在");
        continue;
      }
      try {
        fs::remove_all(*path);
        ++deleted;
      } catch (const std::exception& error) {
        errors.push_back(requested + ": " + error.what());
      }
    }
    Json answer = Json::object();
    // True when at least one removal worked. For example, three paths with one missing give
    // success true, successCount 2 and one error.
    answer["success"] = deleted > 0;
    answer["successCount"] = deleted;
    answer["errors"] = errors;
    return web::json_response(answer);
  });
}

}  // namespace teacher_apis
