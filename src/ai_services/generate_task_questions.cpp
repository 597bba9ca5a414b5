// POST /api/ai/generate-task-questions: reads one page of a teacher's site, extracts its
// questions and options from the markup and stores them in a task folder's metadata. No model
// is called.

#include <exception>

#include "accounts/session_identity.h"
#include "ai_services/question_parsers.h"
#include "ai_services/reference_content.h"
#include "ai_services/request_values.h"
#include "ai_services/route_handlers.h"
#include "ai_services/site_access.h"
#include "common/logging.h"
#include "teacher_apis/folder_metadata.h"

namespace ai_services {

namespace {

// The request's fields as sent. use_local stays raw JSON, false when absent, so that
// teacher_apis::is_granted later decides what counts as set.
struct QuestionRequest {
  std::string teacher;
  std::string activity_id;
  std::string html_file_path;
  Json use_local = false;
};

// Every field is logged before any validation, so rejected requests still leave a trace of what
// was sent.
QuestionRequest read_question_request(web::Request& request) {
  const Json& body = json_object_body(request);
  QuestionRequest question;
  question.teacher = body_text(body, "teacher");
  question.activity_id = body_text(body, "activity_id");
  question.html_file_path = body_text(body, "html_file_path");
  if (body.contains("use_local")) question.use_local = body["use_local"];
  common::log_line("=== generate-task-questions 请求数据 ===");
  common::log_line("teacher: " + question.teacher);
  common::log_line("activity_id: " + question.activity_id);
  common::log_line("html_file_path: " + question.html_file_path);
  // The replace handler keeps invalid UTF-8 in a string value from making dump throw while
  // logging.
  common::log_line("use_local: " +
                   question.use_local.dump(-1, ' ', false, Json::error_handler_t::replace));
  return question;
}

// The broad parser, or the strict one; nothing when the broad parser finds no question.
std::optional<ExtractedQuestions> extract_questions(const std::string& html, bool use_local) {
  // Local mode treats zero questions as a failure, which the caller answers with 400. The other
  // branch returns the strict parse even when it found none, so empty lists can be stored.
  if (use_local) {
    common::log_line("使用本地解析模式...");
    ExtractedQuestions found = parse_questions_broad(html);
    if (found.count() == 0) return std::nullopt;
    return found;
  }
  common::log_line("使用 AI 生成模式...");
  common::log_line("[DEBUG] 使用本地解析结果（更稳定）");
  ExtractedQuestions found = parse_questions_strict(html);
  common::log_line("[DEBUG] 本地解析完成: " + std::to_string(found.count()) + " 道题目");
  return found;
}

// Checks run in order: login (401), required fields (400), ownership or admin (403), then both
// paths through resolve_in_site, where a refused path gives 400 for the folder or 404 for the
// page.
web::Response generate_task_questions_steps(web::Request& request) {
  common::log_line("=== generate-task-questions 开始处理 ===");
  const auto current = accounts::get_current_teacher(request);
  if (!current) return web::json_message(false, "未登录", 401);
  const QuestionRequest question = read_question_request(request);
  if (question.teacher.empty() || question.activity_id.empty() ||
      question.html_file_path.empty()) {
    return web::json_message(false, "缺少必要参数", 400);
  }
  if (question.teacher != *current && !accounts::is_admin(request)) {
    return web::json_message(false, "无权操作其他教师目录", 403);
  }
  // The task folder is created before the page is checked, so a request whose page is missing
  // still leaves the folder behind.
  const auto task_folder = resolve_in_site(*current, question.teacher, question.activity_id);
  if (!task_folder) return web::json_message(false, "无效的任务文件夹路径", 400);
  std::filesystem::create_directories(*task_folder);

  const auto page = resolve_in_site(*current, question.teacher, question.html_file_path);
  std::error_code error;
  // The error_code overload makes a file-system error count as "not a regular file" instead of
  // throwing.
  if (!page || !std::filesystem::is_regular_file(*page, error)) {
    return web::json_message(false, "HTML文件不存在: " + question.html_file_path, 404);
  }
  std::string html;
  try {
    html = read_utf8_text_file(*page);
  } catch (const std::exception& failure) {
    return web::json_message(false, std::string("读取HTML失败: ") + failure.what(), 500);
  }

  const auto found = extract_questions(html, teacher_apis::is_granted(question.use_local));
  if (!found) return web::json_message(false, "本地解析失败，未提取到题目", 400);
  // The existing metadata is read and only questions and options are replaced, so its other keys
  // survive the rewrite.
  Json metadata = read_task_metadata(*task_folder);
  metadata["questions"] = found->questions;
  metadata["options"] = found->options;
  common::log_line("DEBUG: 准备保存 .task.json 到：" + task_folder->string());
  if (!write_task_metadata(*task_folder, metadata)) {
    return web::json_message(false, "保存元数据失败", 500);
  }
  return web::json_response({{"success", true}, {"message", "题目生成成功"}, {"data", metadata}});
}

}  // namespace

// Any exception escaping the steps, including file-system errors from create_directories, is
// logged and answered with a 500 JSON message.
web::Response generate_task_questions(web::Request& request) {
  try {
    return generate_task_questions_steps(request);
  } catch (...) {
    const auto error = std::current_exception();
    log_failure("生成题目异常: ", error);
    return web::json_message(false, error_text(error), 500);
  }
}

}  // namespace ai_services
