/*
 * Reads typed values out of JSON request bodies with forgiving conversions, and builds the common
 * failure answers. Members are looked up only on objects. Missing or null members count as absent,
 * and values that are not text become their JSON text.
 */
#include "teacher_apis/request_values.h"

namespace teacher_apis {

const Json& object_body(web::Request& request) {
  const Json& body = request.json();
  // A body that is not an object throws HttpError with 400 instead of returning.
  if (!body.is_object()) throw web::HttpError{400};
  return body;
}

std::optional<std::string> text_member(const Json& body, std::string_view key) {
  if (!body.is_object()) return std::nullopt;
  auto found = body.find(std::string(key));
  if (found == body.end() || found->is_null()) return std::nullopt;
  return item_text(*found);
}

std::string text_member_or(const Json& body, std::string_view key, const std::string& fallback) {
  // An empty text stays empty; only an absent or null member gives the fallback.
  return text_member(body, key).value_or(fallback);
}

bool is_text_or_absent(const Json& body, std::string_view key) {
  if (!body.is_object()) return false;
  auto found = body.find(std::string(key));
  return found == body.end() || found->is_null() || found->is_string();
}

Json list_member(const Json& body, std::string_view key) {
  if (!body.is_object()) return Json::array();
  auto found = body.find(std::string(key));
  if (found == body.end() || !found->is_array()) return Json::array();
  return *found;
}

std::string item_text(const Json& item) {
  if (item.is_string()) return item.get<std::string>();
  // For example, 42 gives "42" and true gives "true".
  return item.dump();
}

web::Response not_signed_in() { return web::json_message(false, "未登录", 401); }

web::Response failure_answer(const std::string& prefix, const std::exception& error) {
  return web::json_message(false, prefix + error.what(), 500);
}

}  // namespace teacher_apis
