/*
 * Serves the student routes. Listing picks every student for an administrator, or the asking
 * teacher's students, and strips password fields from each record. The changing routes pass
 * refuse_unless_admin, check the body and call the roster store, turning its RosterResult into the
 * answer with answer_result. Unexpected exceptions become 500 answers.
 */
#include "rosters/student_routes.h"

#include "accounts/session_identity.h"
#include "data_manager/roster_store.h"
#include "rosters/roster_answers.h"

namespace rosters {
namespace {

using common::Json;

// Keeps the list's order and length and changes only each record.
Json without_passwords(const Json& students) {
  Json answer = Json::array();
  for (const Json& student : students) {
    answer.push_back(data_manager::without_password_fields(student));
  }
  return answer;
}

}  // namespace

web::Response list_students(web::Request& request) {
  const auto username = accounts::get_current_teacher(request);
  if (!username) {
    return web::json_message(false, "未登录", 401);
  }
  try {
    // Here the administrator check comes from the session, while list_classes reads the role from
    // the account list.
    const Json students = accounts::is_admin(request)
                              ? data_manager::get_all_students()
                              : data_manager::get_students_by_teacher(*username);
    Json answer = Json::object();
    answer["success"] = true;
    answer["students"] = without_passwords(students);
    return web::json_response(answer);
  } catch (const std::exception& error) {
    return read_error(error);
  }
}

web::Response create_student(web::Request& request) {
  if (auto refusal = refuse_unless_admin(request, "权限不足，只有管理员可以添加学生")) {
    return *refusal;
  }
  try {
    const Json* body = request.json_or_null();
    // A body without a valid student id is refused before the store is touched.
    if (body == nullptr || !data_manager::has_student_id(*body)) {
      return web::json_message(false, "无效的学生数据");
    }
    return answer_result(data_manager::add_student(*body));
  } catch (const std::exception& error) {
    return server_error(error);
  }
}

web::Response import_students(web::Request& request) {
  if (auto refusal = refuse_unless_admin(request, "权限不足，只有管理员可以批量添加学生")) {
    return *refusal;
  }
  try {
    const Json* body = request.json_or_null();
    // Only an array body reaches batch_update_students; an object, even one holding students, is
    // refused.
    if (body == nullptr || !body->is_array()) {
      return web::json_message(false, "无效的数据格式");
    }
    return answer_result(data_manager::batch_update_students(*body));
  } catch (const std::exception& error) {
    return server_error(error);
  }
}

web::Response remove_student(web::Request& request) {
  if (auto refusal = refuse_unless_admin(request, "权限不足，只有管理员可以删除学生")) {
    return *refusal;
  }
  try {
    // The path's id always reaches the store as a JSON text, whatever type stored student ids
    // have.
    return answer_result(data_manager::delete_student(Json(request.route_value("student_id"))));
  } catch (const std::exception& error) {
    return server_error(error);
  }
}

}  // namespace rosters
