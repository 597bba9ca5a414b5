// The current teacher's private students: list, add one, add many, update, delete one, delete
// many and reset passwords. Every change works on the current teacher's own file only.

#include <vector>

#include "accounts/session_identity.h"
#include "student_apis/body_fields.h"
#include "student_apis/private_student_changes.h"
#include "student_apis/private_student_records.h"
#include "student_apis/private_student_store.h"
#include "student_apis/route_handlers.h"
#include "teacher_apis/request_values.h"

namespace student_apis {

namespace {

// The 400 message when a password is needed but neither the body nor the installation gives one.
constexpr const char* kNoDefaultPassword =
    "未设置默认学生密码 DEFAULT_STUDENT_PASSWORD，请为学生提供密码";

// `extra` keys are copied after `success` and `message`, so a key with either name would replace
// it.
web::Response change_answer(const StudentChange& change) {
  Json answer = Json::object();
  answer["success"] = change.success;
  answer["message"] = change.message;
  for (const auto& [key, value] : change.extra.items()) answer[key] = value;
  return web::json_response(answer, change.status);
}

web::Response no_default_password() { return web::json_message(false, kNoDefaultPassword, 400); }

// The password a new record gets: the body's when the key holds a text, else the installation's
// default (nothing when that is unset).
std::optional<std::string> chosen_password(const std::optional<std::string>& sent) {
  // Only an absent or null key falls back to the default; any text sent is used as given.
  return sent ? sent : default_student_password();
}

// Both arguments are stored as given, so a numeric id stays numeric in the error.
Json batch_error(const Json& id, const std::string& reason) {
  return Json{{"id", id}, {"reason", reason}};
}

// Checks one item of a batch and builds its record (hashing its password). Nothing when the
// item needs the default password and none is configured.
std::optional<BatchItem> batch_item(const Json& item) {
  // Either an error, a built record, or no value at all when no password can be found.
  BatchItem checked;
  const Json id = member(item, "id");
  // A missing or empty id stops the item at once with id "未知"; no other member is checked.
  if (is_blank(id)) {
    checked.error = batch_error("未知", "缺少学号");
    return checked;
  }
  try {
    // The result is discarded; the call only throws when the id is a boolean, object or array.
    student_id_member(item, "id");
    const std::optional<std::string> name = optional_text(item, "name");
    const std::optional<std::string> password = chosen_password(optional_text(item, "password"));
    const std::string class_name = optional_text(item, "class").value_or("");
    // Checked after every member type, so a wrong-typed member yields an item error even when no
    // default exists.
    if (!password) return std::nullopt;
    // An item {id: 42} without a name is stored as "学生42".
    const std::string shown_name = name && !name->empty() ? *name : "学生" + id_text(id);
    checked.record = new_student_record(id, shown_name, *password, class_name);
  } catch (const WrongFieldType& error) {
    // The reason is the exception text, for example "字段 name 类型错误", alongside the item's id.
    checked.error = batch_error(id, error.what());
  }
  return checked;
}

// The `studentIds` list of a body; null when absent. Throws WrongFieldType for another type.
Json student_ids(const Json& body) {
  Json ids = member(body, "studentIds");
  if (!ids.is_null() && !ids.is_array()) throw WrongFieldType("studentIds");
  return ids;
}

}  // namespace

// The file read happens without taking the write path, so a damaged file lists as empty rather
// than failing.
web::Response list_private_students(web::Request& request) {
  const auto teacher = accounts::get_current_teacher(request);
  // Signed-in check comes before any body parsing, for every route here.
  if (!teacher) return teacher_apis::not_signed_in();
  return answer_checked([&] {
    Json answer = Json::object();
    answer["success"] = true;
    answer["students"] = public_students(load_private_students(*teacher));
    return web::json_response(answer);
  });
}

web::Response add_private_student(web::Request& request) {
  const auto teacher = accounts::get_current_teacher(request);
  if (!teacher) return teacher_apis::not_signed_in();
  const Json& body = request.json();
  if (!body.is_object()) return not_an_object_answer();
  return answer_checked([&] {
    const Json id = student_id_member(body, "id");
    const std::optional<std::string> name = optional_text(body, "name");
    // Type checks on id and name run first, so a numeric name gives the type 400, not this one.
    if (is_blank(id) || !name || name->empty()) {
      return web::json_message(false, "学号和姓名不能为空", 400);
    }
    // Class is read before the missing-password exit, so its type error wins over the missing
    // default.
    const std::optional<std::string> password = chosen_password(optional_text(body, "password"));
    const std::string class_name = optional_text(body, "class").value_or("");
    if (!password) return no_default_password();
    // Hashed here, outside change_private_students, so the slow hash does not hold the file's
    // lock.
    Json record = new_student_record(id, *name, *password, class_name);
    return change_answer(change_private_students(
        *teacher, [&](Json& students) { return add_student(students, std::move(record)); }));
  });
}

web::Response add_private_students(web::Request& request) {
  const auto teacher = accounts::get_current_teacher(request);
  if (!teacher) return teacher_apis::not_signed_in();
  const Json& body = request.json();
  // A batch body is a bare array, unlike the other routes, which want an object.
  if (!body.is_array()) return web::json_message(false, "数据格式错误，应为数组", 400);
  return answer_checked([&] {
    std::vector<BatchItem> items;
    items.reserve(body.size());
    for (const Json& item : body) {
      std::optional<BatchItem> checked = batch_item(item);
      // One item that needs the missing default fails the whole batch with 400 before the file is
      // opened.
      if (!checked) return no_default_password();
      items.push_back(std::move(*checked));
    }
    // Every record is already hashed, so only the id checks run under the lock.
    return change_answer(change_private_students(
        *teacher, [&](Json& students) { return add_students(students, std::move(items)); }));
  });
}

web::Response update_private_student(web::Request& request) {
  const auto teacher = accounts::get_current_teacher(request);
  if (!teacher) return teacher_apis::not_signed_in();
  const Json& body = request.json();
  if (!body.is_object()) return not_an_object_answer();
  return answer_checked([&] {
    StudentUpdate update;
    update.name = optional_text(body, "name");
    update.password = optional_text(body, "password");
    update.class_name = optional_text(body, "class");
    // Taken from the path as text; see update_student for how it meets numeric ids.
    const std::string id = request.route_value("student_id");
    return change_answer(change_private_students(
        *teacher, [&](Json& students) { return update_student(students, id, update); }));
  });
}

web::Response delete_private_student(web::Request& request) {
  const auto teacher = accounts::get_current_teacher(request);
  if (!teacher) return teacher_apis::not_signed_in();
  // No body is read; the path id alone chooses what goes.
  return answer_checked([&] {
    const std::string id = request.route_value("student_id");
    return change_answer(change_private_students(
        *teacher, [&](Json& students) { return delete_student(students, id); }));
  });
}

web::Response delete_private_students(web::Request& request) {
  const auto teacher = accounts::get_current_teacher(request);
  if (!teacher) return teacher_apis::not_signed_in();
  const Json& body = request.json();
  if (!body.is_object()) return not_an_object_answer();
  return answer_checked([&] {
    const Json ids = student_ids(body);
    // An absent `studentIds` (null) and an empty list both count as empty and get this 400.
    if (ids.empty()) return web::json_message(false, "请选择要删除的学生", 400);
    return change_answer(change_private_students(
        *teacher, [&](Json& students) { return delete_students(students, ids); }));
  });
}

web::Response reset_private_student_passwords(web::Request& request) {
  const auto teacher = accounts::get_current_teacher(request);
  if (!teacher) return teacher_apis::not_signed_in();
  const Json& body = request.json();
  if (!body.is_object()) return not_an_object_answer();
  return answer_checked([&] {
    Json ids = student_ids(body);
    // Absent ids become an empty list, which reaches reset_passwords and ends in its 404, not a
    // 400.
    if (ids.is_null()) ids = Json::array();
    // The body key here is `newPassword`, not `password`; its fallback is the same default.
    const std::optional<std::string> password = chosen_password(optional_text(body, "newPassword"));
    if (!password) return no_default_password();
    return change_answer(change_private_students(
        *teacher, [&](Json& students) { return reset_passwords(students, ids, *password); }));
  });
}

}  // namespace student_apis
