/*
 * Answers a listing request from query values. requested_teacher and student_filter read the
 * teacher and the optional student, the teacher's site is checked, and list_record_page supplies
 * the page. An activity id with an unusable task name or invalid UTF-8 is not refused: it answers
 * success with an empty page and a total of 0. Any exception becomes the server error answer.
 */
#include "submissions/submission_listing_route.h"

#include "accounts/session_identity.h"
#include "submissions/paging.h"
#include "submissions/route_answers.h"
#include "submissions/site_folders.h"
#include "submissions/submission_listing.h"
#include "submissions/text_input.h"

namespace submissions {

using common::Json;

namespace {

std::string requested_teacher(const web::Request& request) {
  std::string teacher = request.query_value_or("teacher", "");
  // With no teacher in the query, the signed-in teacher is used. Without a session this gives
  // empty text and so the 400.
  if (teacher.empty()) teacher = accounts::get_current_teacher(request).value_or("");
  return teacher;
}

std::optional<std::string> student_filter(const web::Request& request) {
  auto student = request.query_value("student_id");
  // An empty student_id acts like an absent one: no filter.
  if (student && student->empty()) return std::nullopt;
  return student;
}

}  // namespace

web::Response list_submissions(web::Request& request) {
  try {
    const std::string teacher = requested_teacher(request);
    if (teacher.empty()) return web::json_message(false, "缺少教师参数", 400);
    const std::string activity_id = request.query_value_or("activity_id", "");
    if (activity_id.empty()) return web::json_message(false, "缺少 activity_id 参数", 400);
    const auto site = safe_teacher_path(teacher);
    if (!site) return web::json_message(false, "无效的教师用户名", 400);
    // Defaults are a limit of 100 and an offset of 0. The answer echoes these parsed values, not
    // the slice page_bounds actually took.
    const long long limit = whole_number_or(request.query_value("limit"), 100);
    const long long offset = whole_number_or(request.query_value("offset"), 0);

    RecordPage page;
    const std::string task_name = task_name_of(activity_id);
    if (is_usable_task_name(task_name) && is_valid_utf8(activity_id)) {
      page = list_record_page(activity_folders(*site, task_name).data, student_filter(request),
                              offset, limit);
    }
    Json answer = Json::object();
    answer["success"] = true;
    answer["total"] = page.total;
    answer["offset"] = offset;
    answer["limit"] = limit;
    answer["submissions"] = Json::array();
    for (Json& record : page.records) answer["submissions"].push_back(std::move(record));
    return web::json_response(answer);
  } catch (const std::exception& error) {
    return server_error_answer(error);
  }
}

}  // namespace submissions
