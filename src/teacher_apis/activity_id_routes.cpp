// POST /api/teacher/update-activity-id: after an activity folder got a new name, its pages are
// rewritten to submit under, and link to, the new name.

#include "accounts/session_identity.h"
#include "common/logging.h"
#include "teacher_apis/activity_id_rewrite.h"
#include "teacher_apis/request_values.h"
#include "teacher_apis/route_handlers.h"
#include "teacher_apis/site_pages.h"
#include "teacher_apis/site_scope.h"

namespace teacher_apis {

namespace fs = std::filesystem;

namespace {

// What a page rewrite changes: the site's teacher, the old and the new activity name.
struct ActivityRename {
  std::string teacher;
  std::string old_activity;
  std::string new_activity;
};

// The renamed folder: the sibling `new_name` of the old folder, physical and below the base.
std::optional<fs::path> renamed_folder(const SiteScope& scope, const fs::path& old_folder,
                                       const std::string& new_name) {
  if (new_name.find('\0') != std::string::npos) return std::nullopt;
  const std::optional<fs::path> folder = physical_path(old_folder.parent_path() / new_name);
  std::error_code error;
  if (!folder || !lies_below(scope.base->folder, *folder) || !fs::is_directory(*folder, error)) {
    return std::nullopt;
  }
  return folder;
}

// Rewrites one page in place; true when its text changed. Failures are logged and skipped.
bool rewrite_page(const fs::path& file, const ActivityRename& rename) {
  try {
    const std::string text = read_utf8_file(file);
    const std::string rewritten =
        rewrite_renamed_activity(text, rename.teacher, rename.old_activity, rename.new_activity);
    if (rewritten == text) return false;
    common::write_file_atomically(file, rewritten);
    return true;
  } catch (const std::exception& error) {
    common::log_line("⚠️ 更新文件 " + file.string() + " 失败: " + error.what());
    return false;
  }
}

// Every ".html" file below the folder, rewritten; gives how many changed. Symbolic links are
// neither followed nor rewritten: they could lead out of the site.
int rewrite_pages_below(const fs::path& folder, const ActivityRename& rename) {
  int updated = 0;
  std::error_code error;
  auto entry = fs::recursive_directory_iterator(
      folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    const fs::file_status status = entry->symlink_status(error);
    if (error || !fs::is_regular_file(status)) continue;
    if (!is_html_file_name(entry->path().filename().string())) continue;
    if (rewrite_page(entry->path(), rename)) ++updated;
  }
  return updated;
}

}  // namespace

web::Response update_activity_id(web::Request& request) {
  return answer_guarded("服务器错误: ", [&] {
    const std::optional<std::string> current = accounts::get_current_teacher(request);
    if (!current) return not_signed_in();
    const Json& body = object_body(request);
    for (const char* key : {"oldPath", "newName", "teacher"}) {
      if (!is_text_or_absent(body, key)) return web::json_message(false, "参数类型错误", 400);
    }
    const std::string old_path = text_member_or(body, "oldPath", "");
    const std::string new_name = text_member_or(body, "newName", "");
    if (old_path.empty() || new_name.empty()) return web::json_message(false, "缺少参数", 400);
    SiteScope scope;
    if (auto refusal = check_site_access(request, text_member_or(body, "teacher", *current),
                                         {"无权操作其他教师目录", "无权操作其他教师目录"}, scope)) {
      return *refusal;
    }
    const std::optional<fs::path> old_folder = scope.resolve(old_path);
    std::error_code error;
    if (!old_folder || !fs::is_directory(*old_folder, error)) {
      return web::json_message(false, "原文件夹不存在", 404);
    }
    const std::optional<fs::path> new_folder = renamed_folder(scope, *old_folder, new_name);
    if (!new_folder) return web::json_message(false, "新文件夹不存在，请先完成重命名", 400);
    const ActivityRename rename{page_teacher(scope, *new_folder), last_component(old_path),
                                new_name};
    const int updated = rewrite_pages_below(*new_folder, rename);
    return web::json_message(true, "已更新 " + std::to_string(updated) + " 个 HTML 文件的活动ID");
  });
}

}  // namespace teacher_apis
