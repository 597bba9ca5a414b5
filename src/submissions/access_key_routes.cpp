/*
 * Serves an activity's submission records to callers holding a teacher's user_key instead of a
 * session. The key is mapped to a teacher username, the username to a site folder, and the task
 * name to the activity's data folder, whose records read_task_records gives. read_task_data does
 * this once for both the JSON and the text route, returning either the records or a ready failure
 * answer. deepseek_info only resolves the key and reports the default prompt template.
 */
#include "submissions/access_key_routes.h"

#include <optional>
#include <system_error>

#include "common/logging.h"
#include "common/text.h"
#include "data_manager/account_store.h"
#include "submissions/page_prompt_template.h"
#include "submissions/route_answers.h"
#include "submissions/site_folders.h"
#include "submissions/task_records.h"
#include "submissions/text_input.h"

namespace submissions {

using common::Json;

namespace {

// The records of the requested activity, or the failure answer of the `/all` route.
struct TaskData {
  // When set, the route answers with it as it stands and `records` is ignored.
  std::optional<web::Response> failure;
  Json records = Json::array();
};

TaskData failed(web::Response answer) {
  TaskData data;
  data.failure = std::move(answer);
  return data;
}

// A teacher record without a string `username` yields an empty name, which teacher_by_key still
// reports as a found teacher.
std::string username_of(const Json& teacher) {
  auto username = teacher.find("username");
  if (username == teacher.end() || !username->is_string()) return "";
  return username->get<std::string>();
}

std::optional<std::string> teacher_by_key(const std::string& user_key) {
  auto teacher = data_manager::find_teacher_by_user_key(user_key);
  if (!teacher) return std::nullopt;
  return username_of(*teacher);
}

TaskData read_task_data(const web::Request& request) {
  try {
    const auto username = teacher_by_key(request.route_value("user_key"));
    if (!username) return failed(web::json_message(false, "无效的 user_key", 404));
    const auto site = safe_teacher_path(*username);
    if (!site) return failed(web::json_message(false, "教师目录无效", 500));
    TaskData data;
    const std::string task_name = request.route_value("task_name");
    // An unusable task name or a missing data folder is not a failure: the answer is a success
    // with an empty list, so a misspelled task and a task without submissions look alike.
    if (!common::is_plain_name(task_name) || !is_valid_utf8(task_name)) return data;
    const std::filesystem::path folder = activity_folders(*site, task_name).data;
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return data;
    data.records = read_task_records(folder, *username);
    return data;
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ 获取任务数据失败: ") + error.what());
    return failed(server_error_answer(error));
  }
}

}  // namespace

web::Response all_task_data(web::Request& request) {
  TaskData data = read_task_data(request);
  if (data.failure) return std::move(*data.failure);
  Json answer = Json::object();
  answer["success"] = true;
  answer["submissions"] = std::move(data.records);
  return web::json_response(answer);
}

web::Response all_task_data_text(web::Request& request) {
  TaskData data = read_task_data(request);
  // Every failure, whether 404 or 500, becomes this single 400 answer on the text route.
  if (data.failure) return web::json_message(false, "获取数据失败", 400);
  try {
    // An error while building the text answers 500 with the bare message rather than the
    // server-error form used elsewhere.
    return web::text_response(combined_analysis_text(default_prompt_template(), data.records),
                              "text/plain; charset=utf-8");
  } catch (const std::exception& error) {
    return web::json_message(false, error.what(), 500);
  }
}

web::Response deepseek_info(web::Request& request) {
  try {
    const std::string user_key = request.query_value_or("user_key", "");
    if (user_key.empty()) return web::json_message(false, "缺少 user_key", 400);
    const auto username = teacher_by_key(user_key);
    if (!username) return web::json_message(false, "无效的 user_key", 404);
    Json answer = Json::object();
    answer["success"] = true;
    answer["teacher"] = *username;
    answer["prompt_template"] = default_prompt_template();
    return web::json_response(answer);
  } catch (const std::exception& error) {
    return server_error_answer(error);
  }
}

}  // namespace submissions
