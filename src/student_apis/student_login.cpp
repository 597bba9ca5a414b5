// POST /api/login/private-student: a private student signs in with the teacher's telephone
// number or user name, the student number and the password, and becomes this client's current
// student.

#include "accounts/session_identity.h"
#include "common/logging.h"
#include "common/passwords.h"
#include "data_manager/account_store.h"
#include "student_apis/body_fields.h"
#include "student_apis/private_student_records.h"
#include "student_apis/private_student_store.h"
#include "student_apis/route_handlers.h"

namespace student_apis {

namespace {

// The first teacher record, in store order, whose `phone` or `username` equals the value.
std::optional<Json> teacher_named(const Json& phone_or_username) {
  const Json store = data_manager::load_teachers();
  const Json teachers = member(store, "teachers");
  if (!teachers.is_array()) return std::nullopt;
  for (const Json& record : teachers) {
    if (!record.is_object() || !member(record, "username").is_string()) continue;
    if (member(record, "phone") == phone_or_username ||
        member(record, "username") == phone_or_username) {
      return record;
    }
  }
  return std::nullopt;
}

// True when some record with this id still holds a clear-text password from before hashing.
bool has_legacy_candidate(const Json& students, const Json& id) {
  for (const Json& record : students) {
    if (has_id(record, id) && record.is_object() && !record.contains("password_hash")) return true;
  }
  return false;
}

// The first record with this id whose password verifies; a legacy clear-text password that
// matched is saved back in hashed form (under the file's lock, like every change). When every
// candidate is hashed nothing is to be saved, so the checks run on a snapshot without the
// lock: each costs tens of milliseconds by design, and a class signing in at once would
// otherwise queue behind one lock.
std::optional<Json> verified_student(const std::string& teacher, const Json& id,
                                     const std::string& password) {
  const Json snapshot = load_private_students(teacher);
  if (!has_legacy_candidate(snapshot, id)) {
    for (const Json& record : snapshot) {
      if (!has_id(record, id)) continue;
      Json candidate = record;
      bool rewritten = false;
      if (common::verify_password(candidate, password, rewritten)) return record;
    }
    return std::nullopt;
  }
  std::optional<Json> found;
  change_private_students(teacher, [&](Json& students) {
    StudentChange change;
    for (Json& record : students) {
      bool rewritten = false;
      if (has_id(record, id) && common::verify_password(record, password, rewritten)) {
        found = record;
        change.save = rewritten;
        break;
      }
    }
    return change;
  });
  return found;
}

Json current_student(const Json& student, const Json& teacher) {
  const std::string username = teacher["username"].get<std::string>();
  const Json teacher_name = member(teacher, "name");
  Json identity = Json::object();
  identity["type"] = "private-student";
  identity["id"] = student["id"];
  identity["name"] = member(student, "name");
  identity["teacher"] = username;
  identity["teacherName"] = teacher.contains("name") ? teacher_name : Json(username);
  return identity;
}

}  // namespace

web::Response private_student_login(web::Request& request) {
  try {
    const Json* body = request.json_or_null();
    const Json fields = body != nullptr && body->is_object() ? *body : Json::object();
    const Json phone = member(fields, "teacherPhone");
    const Json id = member(fields, "studentId");
    const Json password = member(fields, "password");
    if (is_blank(phone) || is_blank(id) || is_blank(password)) {
      return web::json_message(false, "请填写完整信息");
    }
    if (!password.is_string()) return wrong_type_answer(WrongFieldType("password"));
    const std::optional<Json> teacher = teacher_named(phone);
    if (!teacher) return web::json_message(false, "教师不存在");
    const std::optional<Json> student = verified_student((*teacher)["username"].get<std::string>(),
                                                         id, password.get<std::string>());
    if (!student) return web::json_message(false, "学号或密码错误");
    const Json identity = current_student(*student, *teacher);
    accounts::set_current_student(request, identity);
    Json answer = Json::object();
    answer["success"] = true;
    answer["user"] = identity;
    return web::json_response(answer);
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ 私有学生登录异常: ") + error.what());
    return web::json_message(false, std::string("服务器错误: ") + error.what(), 500);
  }
}

}  // namespace student_apis
