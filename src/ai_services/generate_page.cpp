// POST /api/ai/generate-page: the teacher names the folder and the file; references are picked
// one by one from the teacher's own site. The input checks come before the sign-in check.

#include <exception>

#include "accounts/session_identity.h"
#include "ai_services/page_file_names.h"
#include "ai_services/page_generation.h"
#include "ai_services/page_prompt.h"
#include "ai_services/reference_content.h"
#include "ai_services/request_values.h"
#include "ai_services/route_handlers.h"
#include "ai_services/site_access.h"
#include "ai_services/unicode_text.h"
#include "common/logging.h"

namespace ai_services {

namespace {

// Fields read from the body; every text except prompt is trimmed.
struct PageRequest {
  std::string prompt;
  std::string target_folder;
  std::string file_name;
  std::vector<std::string> reference_files;
};

PageRequest read_page_request(web::Request& request) {
  const Json& body = json_object_body(request);
  PageRequest page;
  page.prompt = body_text(body, "prompt");
  page.target_folder = strip_white_space(body_text(body, "targetFolder"));
  page.file_name = strip_white_space(body_text(body, "fileName"));
  page.reference_files = body_text_list(body, "referenceFiles");
  return page;
}

void log_page_request(const PageRequest& page) {
  common::log_line("prompt(前50字符): " + first_characters(page.prompt, 50));
  common::log_line("targetFolder: " + page.target_folder);
  common::log_line("fileName: " + page.file_name);
  // The replace error handler keeps invalid UTF-8 in a path from throwing while the list is
  // logged.
  common::log_line("referenceFiles: " +
                   Json(page.reference_files).dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string picked_references(const std::string& teacher, const std::vector<std::string>& paths) {
  std::vector<std::string> blocks;
  for (const std::string& path : paths) {
    // Each path is resolved inside the teacher's own site. The result, even when empty, is handed
    // on with the path text, so each requested path gives one block in request order.
    blocks.push_back(picked_reference_block(resolve_in_site(teacher, teacher, path), path));
  }
  return join_reference_blocks(blocks);
}

web::Response generate_page_steps(web::Request& request) {
  common::log_line("\n=== 进入 /ai/generate-page ===");
  const PageRequest page = read_page_request(request);
  log_page_request(page);
  // These input checks run before the sign-in check, so an anonymous request with an empty prompt
  // gets the empty-prompt message rather than 403.
  if (page.prompt.empty()) return web::json_message(false, "提示词不能为空");
  if (page.target_folder.empty()) return web::json_message(false, "保存文件夹不能为空");
  if (page.file_name.empty()) return web::json_message(false, "文件名不能为空");
  const auto teacher = accounts::get_current_teacher(request);
  if (!teacher) return web::json_message(false, "请先登录", 403);

  // The model is chosen before any folder work, because its suffix is part of the file name.
  const ModelChoice choice = choose_logged_model();
  const std::string file_name = requested_page_file_name(page.file_name, choice.suffix);
  common::log_line("📝 最终文件名: " + file_name);
  const auto folder = resolve_in_site(*teacher, *teacher, page.target_folder);
  if (!folder) return web::json_message(false, "无效的文件夹路径", 400);
  // The folder is created before generation, so it exists even if the model call then fails.
  std::filesystem::create_directories(*folder);

  const std::string references = picked_references(*teacher, page.reference_files);
  log_reference_length(references);
  const std::string prompt =
      assemble_prompt(page_prompt_template(), page.prompt, references, *teacher, page.target_folder);
  // Only the first 200 characters of the prompt are logged here.
  log_assembled_prompt(prompt, 200);

  PageResult result = write_page_with_text_model(prompt, choice.model);
  // The failure is already a full response and is returned unchanged.
  if (result.failure) return std::move(*result.failure);
  // The page is written only after the model has produced it.
  save_page(*folder / file_name, *result.page);
  return web::json_response(
      {{"success", true},
       {"fileUrl", "/templates/" + *teacher + "/" + page.target_folder + "/" + file_name},
       {"message", "网页生成成功"}});
}

}  // namespace

web::Response generate_page(web::Request& request) {
  try {
    return generate_page_steps(request);
  } catch (...) {
    // Unlike the refusals above, exceptions are logged as well as answered with 500 and a prefixed
    // message.
    const auto error = std::current_exception();
    log_failure("🔥 生成网页异常: ", error);
    return web::json_message(false, "服务器内部错误: " + error_text(error), 500);
  }
}

}  // namespace ai_services
