#pragma once
// Reading the values of site route requests and the answers every site route shares.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "common/json_file.h"
#include "web/request.h"
#include "web/response.h"

namespace teacher_apis {

using common::Json;

// The JSON body as an object. Throws HttpError{415}/{400} as the framework does for an
// unreadable body, and HttpError{400} for a body that is not an object.
const Json& object_body(web::Request& request);

// A body member as text: a text as it is, nothing when missing or null, any other value in its
// JSON form (so it never names a real folder by accident).
std::optional<std::string> text_member(const Json& body, std::string_view key);

// text_member with a fallback for the missing case.
std::string text_member_or(const Json& body, std::string_view key, const std::string& fallback);

// True when the member is missing, null or a text: what a route that wants text may go on with.
bool is_text_or_absent(const Json& body, std::string_view key);

// A body member that should be a list; an empty list when missing or not a list.
Json list_member(const Json& body, std::string_view key);

// A list item as the text it names (text as is, other values in JSON form).
std::string item_text(const Json& item);

// 401 {success: false, message: "未登录"}.
web::Response not_signed_in();

// 500 {success: false, message: prefix + the error's text}.
web::Response failure_answer(const std::string& prefix, const std::exception& error);

// Runs a handler's work; an error of that work becomes 500 with `prefix` and the error's text.
// Bare framework answers (web::HttpError) pass through untouched.
template <class Work>
web::Response answer_guarded(const std::string& prefix, Work&& work) {
  try {
    return work();
  } catch (const std::exception& error) {
    return failure_answer(prefix, error);
  }
}

}  // namespace teacher_apis
