// POST /api/ai/generate-page-from-folder: the file name is made from the request and the time;
// references are the ticked files or every file of one folder; administrators may generate into
// another teacher's site. The sign-in check comes first.

#include <exception>

#include "accounts/session_identity.h"
#include "ai_services/page_file_names.h"
#include "ai_services/page_generation.h"
#include "ai_services/page_prompt.h"
#include "ai_services/reference_content.h"
#include "ai_services/request_values.h"
#include "ai_services/route_handlers.h"
#include "ai_services/site_access.h"
#include "ai_services/teacher_path.h"
#include "ai_services/unicode_text.h"
#include "common/logging.h"
#include "common/time_stamps.h"

namespace ai_services {

namespace {

// teacher names the site that is read and written; it may differ from the signed-in teacher.
struct FolderPageRequest {
  std::string folder_path;
  std::vector<std::string> selected_files;
  std::string prompt;
  std::string target_folder;
  std::string teacher;
};

FolderPageRequest read_folder_page_request(web::Request& request, const std::string& current) {
  const Json& body = json_object_body(request);
  FolderPageRequest page;
  page.folder_path = body_text(body, "folderPath");
  page.selected_files = body_text_list(body, "selectedFiles");
  page.prompt = strip_white_space(body_text(body, "prompt"));
  page.target_folder = strip_white_space(body_text(body, "targetFolder"));
  // An absent key means the current teacher; a key sent empty (or null) names nobody.
  page.teacher = body.contains("teacher") ? body_text(body, "teacher") : current;
  return page;
}

void log_folder_page_request(const FolderPageRequest& page) {
  common::log_line("prompt(前50字符): " + first_characters(page.prompt, 50));
  common::log_line("targetFolder: " + page.target_folder);
  common::log_line("teacher: " + page.teacher);
  common::log_line("folderPath: " + page.folder_path);
  // Only the number of ticked files is logged, not their paths.
  common::log_line("selectedFiles: " + std::to_string(page.selected_files.size()) + " 个");
}

// The reference content, or nothing when the reference folder is invalid or missing.
std::optional<std::string> folder_page_references(const FolderPageRequest& page) {
  std::vector<std::string> blocks;
  // Ticked files take precedence: folderPath is ignored whenever at least one file is ticked.
  if (!page.selected_files.empty()) {
    for (const std::string& path : page.selected_files) {
      // Paths resolve against the named teacher's site, so an administrator working on another
      // site reads that teacher's files.
      blocks.push_back(picked_reference_block(safe_join_teacher_path(page.teacher, path), path));
    }
  } else if (!page.folder_path.empty()) {
    const auto folder = safe_join_teacher_path(page.teacher, page.folder_path);
    std::error_code error;
    // Only the folder branch can fail; an error from is_directory counts as not being a folder.
    if (!folder || !std::filesystem::is_directory(*folder, error)) return std::nullopt;
    blocks = folder_reference_blocks(*folder);
  }
  // With neither ticked files nor a folder, the empty block list is still joined and returned, so
  // generation proceeds without references.
  return join_reference_blocks(blocks);
}

web::Response generate_page_from_folder_steps(web::Request& request) {
  common::log_line("\n=== 进入 /ai/generate-page-from-folder ===");
  const auto current = accounts::get_current_teacher(request);
  // Sign-in is checked before the body is read, because an absent teacher key falls back to the
  // signed-in teacher.
  if (!current) return web::json_message(false, "请先登录", 403);
  const FolderPageRequest page = read_folder_page_request(request, *current);
  log_folder_page_request(page);
  // teacher is empty only when the key was sent empty or null, since an absent key was already
  // replaced.
  if (page.teacher.empty()) return web::json_message(false, "未指定教师", 400);
  if (page.prompt.empty()) return web::json_message(false, "提示词不能为空");
  if (page.target_folder.empty()) return web::json_message(false, "目标文件夹不能为空");
  // Naming yourself passes without admin rights; any other teacher needs them.
  if (page.teacher != *current && !accounts::is_admin(request)) {
    return web::json_message(false, "无权操作其他教师目录", 403);
  }

  // The model is chosen, and logged, even when the reference step below then refuses the request.
  const ModelChoice choice = choose_logged_model();
  const auto references = folder_page_references(page);
  // A missing reference folder is refused with the default status rather than an error code.
  if (!references) return web::json_message(false, "参考文件夹不存在");
  log_reference_length(*references);
  const std::string prompt = assemble_prompt(page_prompt_template(), page.prompt, *references,
                                             page.teacher, page.target_folder);
  // Up to 10000 characters of the prompt are logged, far more than the single-file route logs.
  log_assembled_prompt(prompt, 10000);

  PageResult result = write_page_with_text_model(prompt, choice.model);
  if (result.failure) return std::move(*result.failure);
  // The target folder is checked only after generation succeeds; an invalid target then refuses,
  // and the generated page is not saved.
  const auto folder = safe_join_teacher_path(page.teacher, page.target_folder);
  if (!folder) return web::json_message(false, "目标文件夹路径无效");
  std::filesystem::create_directories(*folder);

  // The name is built from the prompt's base name, the model suffix and the current time stamp.
  const std::string stamped = stamped_page_file_name(page_base_name(page.prompt), choice.suffix,
                                                     common::file_stamp_now());
  // free_page_file_name checks the stamped name against the target folder, and its answer, not the
  // stamped name, is what gets saved and reported.
  const std::string file_name = free_page_file_name(*folder, stamped);
  save_page(*folder / file_name, *result.page);
  return web::json_response(
      {{"success", true},
       {"filename", file_name},
       {"fileUrl", "/templates/" + page.teacher + "/" + page.target_folder + "/" + file_name},
       {"message", "网页生成成功，已保存到 " + page.target_folder + "/" + file_name}});
}

}  // namespace

web::Response generate_page_from_folder(web::Request& request) {
  try {
    return generate_page_from_folder_steps(request);
  } catch (...) {
    const auto error = std::current_exception();
    log_failure("🔥 生成网页异常: ", error);
    // Unlike generate_page, the error text is sent back without a prefix.
    return web::json_message(false, error_text(error), 500);
  }
}

}  // namespace ai_services
