// POST /api/teacher/copy-page-adapt: a page copied into another activity folder, re-pointed so
// that it submits under, and links to, the activity it now lives in.

#include "accounts/session_identity.h"
#include "teacher_apis/activity_id_rewrite.h"
#include "teacher_apis/request_values.h"
#include "teacher_apis/route_handlers.h"
#include "teacher_apis/site_pages.h"
#include "teacher_apis/site_scope.h"

namespace teacher_apis {

namespace fs = std::filesystem;

web::Response copy_page_adapt(web::Request& request) {
  return answer_guarded("服务器错误: ", [&] {
    const std::optional<std::string> current = accounts::get_current_teacher(request);
    if (!current) return not_signed_in();
    const Json& body = object_body(request);
    // Types are checked first, so a value that is not text gets 400 here instead of being read as
    // its JSON text by text_member_or.
    for (const char* key : {"sourcePath", "targetFolder", "teacher"}) {
      if (!is_text_or_absent(body, key)) return web::json_message(false, "参数类型错误", 400);
    }
    const std::string source_path = text_member_or(body, "sourcePath", "");
    const std::string target_path = text_member_or(body, "targetFolder", "");
    if (source_path.empty() || target_path.empty()) {
      return web::json_message(false, "缺少参数", 400);
    }
    SiteScope scope;
    // Without a teacher in the body, the signed-in teacher's own site is used; both refusal
    // messages are the same.
    if (auto refusal = check_site_access(request, text_member_or(body, "teacher", *current),
                                         {"无权操作其他教师目录", "无权操作其他教师目录"}, scope)) {
      return *refusal;
    }
    std::error_code error;
    const std::optional<fs::path> source = scope.resolve(source_path);
    // is_regular_file follows links, and the error_code overload makes an unreadable path count as
    // missing.
    if (!source || !fs::is_regular_file(*source, error)) {
      return web::json_message(false, "源文件不存在", 404);
    }
    const std::optional<fs::path> target = scope.resolve(target_path);
    if (!target || !fs::is_directory(*target, error)) {
      return web::json_message(false, "目标任务文件夹不存在", 404);
    }
    std::string page;
    try {
      // Read and write failures get separate 500 messages through failure_answer.
      page = read_utf8_file(*source);
    } catch (const std::exception& failure) {
      return failure_answer("读取源文件失败: ", failure);
    }
    // The copy is rewritten for its target: the teacher comes from page_teacher, and the activity
    // from the last component of the requested target path, not of the resolved one.
    const std::string adapted =
        adapt_copied_page(page, page_teacher(scope, *target), last_component(target_path));
    std::string new_file;
    try {
      // store_new_page gives the name actually written, which is returned as newFile.
      new_file = store_new_page(*target, source->filename().string(), adapted);
    } catch (const std::exception& failure) {
      return failure_answer("写入目标文件失败: ", failure);
    }
    Json answer = Json::object();
    answer["success"] = true;
    answer["message"] = "复制并适配成功";
    answer["newFile"] = new_file;
    return web::json_response(answer);
  });
}

}  // namespace teacher_apis
