#pragma once
// Reading the members of the private-student request bodies: a member of the wrong JSON type is
// refused by name (400 "字段 {field} 类型错误"); null counts as absent.

#include <optional>
#include <stdexcept>
#include <string>

#include "common/json_file.h"
#include "web/response.h"

namespace student_apis {

using common::Json;

// Thrown when a member has a JSON type the route cannot take.
struct WrongFieldType : std::runtime_error {
  explicit WrongFieldType(const std::string& field);
  std::string field;
};

// The member's value, or null when the body is not an object or lacks it.
Json member(const Json& body, const char* key);

// True when the member is absent, null or an empty text.
bool is_blank(const Json& value);

// The member as text; nothing when absent or null. Throws WrongFieldType for other types.
std::optional<std::string> optional_text(const Json& body, const char* key);

// The member as a student id: null when absent; throws WrongFieldType unless a text or number.
Json student_id_member(const Json& body, const char* key);

// 400 {success: false, message: "字段 {field} 类型错误"}.
web::Response wrong_type_answer(const WrongFieldType& error);

// 400 {success: false, message: "请求数据必须是JSON对象"}.
web::Response not_an_object_answer();

// Runs a handler's work: a member of the wrong type becomes its 400 answer, any other error
// 500 "服务器错误: {e}". Bare framework answers (web::HttpError) pass through.
template <class Work>
web::Response answer_checked(Work&& work) {
  try {
    return work();
  } catch (const WrongFieldType& error) {
    return wrong_type_answer(error);
  } catch (const std::exception& error) {
    return web::json_message(false, std::string("服务器错误: ") + error.what(), 500);
  }
}

}  // namespace student_apis
