/*
 * Reads members of request bodies so that every wrong-typed member fails the same way. Readers
 * throw WrongFieldType, and wrong_type_answer turns it into the route's 400. A body that is not an
 * object reads as if every member were absent.
 */
#include "student_apis/body_fields.h"

namespace student_apis {

WrongFieldType::WrongFieldType(const std::string& name)
    : std::runtime_error("字段 " + name + " 类型错误"), field(name) {}

// Returns a copy, so callers may keep or move the value without touching the body.
Json member(const Json& body, const char* key) {
  if (!body.is_object()) return Json();
  auto found = body.find(key);
  return found == body.end() ? Json() : *found;
}

bool is_blank(const Json& value) {
  // An empty text counts as blank only for strings; 0, false and [] are not blank.
  return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
}

std::optional<std::string> optional_text(const Json& body, const char* key) {
  const Json value = member(body, key);
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) throw WrongFieldType(key);
  return value.get<std::string>();
}

Json student_id_member(const Json& body, const char* key) {
  Json value = member(body, key);
  // Booleans, objects and arrays throw; both 7 and "7" pass through unchanged.
  if (!value.is_null() && !value.is_string() && !value.is_number()) throw WrongFieldType(key);
  return value;
}

web::Response wrong_type_answer(const WrongFieldType& error) {
  return web::json_message(false, error.what(), 400);
}

web::Response not_an_object_answer() {
  return web::json_message(false, "请求数据必须是JSON对象", 400);
}

}  // namespace student_apis
