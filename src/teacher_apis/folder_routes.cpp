// POST /api/teacher/folder: a new folder, born with its metadata outside root mode.

#include "common/text.h"
#include "teacher_apis/folder_metadata.h"
#include "teacher_apis/request_values.h"
#include "teacher_apis/route_handlers.h"
#include "teacher_apis/site_scope.h"

namespace teacher_apis {

namespace fs = std::filesystem;

web::Response create_folder(web::Request& request) {
  return answer_guarded("", [&] {
    if (auto refusal = require_sign_in(request)) return *refusal;
    const Json& body = object_body(request);
    const std::string name = common::trim(text_member_or(body, "name", ""));
    // The name is trimmed first, so a name made only of spaces counts as empty.
    if (name.empty()) return web::json_message(false, "文件夹名称不能为空", 400);
    SiteScope scope;
    if (auto refusal = check_site_access(request, teacher_from_body(body),
                                         {"无权操作根目录", "无权操作其他教师目录"}, scope)) {
      return *refusal;
    }
    const std::optional<fs::path> parent = scope.resolve(text_member_or(body, "path", ""));
    // The name may hold "/" (nested folders) or "..": the new folder only has to stay below
    // the resolution base.
    const std::optional<fs::path> folder =
        parent ? scope.resolve((*parent / "").string() + name) : std::nullopt;
    // A name such as "." that resolves back to the base itself is refused.
    if (!folder || scope.is_base(*folder)) return web::json_message(false, "无效的路径", 400);
    std::error_code error;
    // An existing entry of any kind, or create_directories giving false, answers "already exists".
    // A nested name also creates its intermediate folders.
    if (fs::exists(*folder, error) || !fs::create_directories(*folder)) {
      return web::json_message(false, "文件夹已存在", 400);
    }
    // Root mode writes no metadata. A failed write is only logged, and the answer still reports
    // success.
    if (!scope.root_mode()) {
      write_folder_metadata(*folder, creation_metadata(name, scope.current_teacher,
                                                       text_member_or(body, "template", ""),
                                                       text_member_or(body, "description", "")));
    }
    return web::json_message(true, "文件夹创建成功");
  });
}

}  // namespace teacher_apis
