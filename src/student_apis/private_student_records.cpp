/*
 * Builds and inspects private-student records. Passwords reach a record only through
 * common::set_password. Ids are compared by exact JSON equality, and answers are filtered through
 * the roster store's password-stripping helper. The default password comes only from the
 * installation setting.
 */
#include "student_apis/private_student_records.h"

#include "common/passwords.h"
#include "common/settings.h"
#include "data_manager/roster_store.h"

namespace student_apis {

std::optional<std::string> default_student_password() {
  auto password = common::setting("DEFAULT_STUDENT_PASSWORD");
  // An empty setting is treated like an unset one, so no record is ever given an empty default.
  if (password && !password->empty()) return password;
  return std::nullopt;
}

// Examples: "A12" stays "A12", 42 becomes "42", 1.5 becomes "1.5".
std::string id_text(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

Json new_student_record(const Json& id, const std::string& name, const std::string& password,
                        const std::string& class_name) {
  Json record = Json::object();
  record["id"] = id;
  record["name"] = name;
  // Set before `class` and after `name`.
  common::set_password(record, password);
  record["class"] = class_name;
  return record;
}

bool has_id(const Json& record, const Json& id) {
  if (!record.is_object()) return false;
  auto found = record.find("id");
  // Strict JSON equality: 3 equals 3.0 but not "3".
  return found != record.end() && *found == id;
}

Json public_students(const Json& students) {
  Json shown = Json::array();
  for (const Json& record : students) {
    shown.push_back(data_manager::without_password_fields(record));
  }
  return shown;
}

}  // namespace student_apis
