#pragma once
// Reading the JSON bodies of the AI routes, where a body that cannot be read is one of the
// route's own failures rather than a bare framework answer.

#include <exception>
#include <string>
#include <vector>

#include "common/json_file.h"
#include "web/request.h"

namespace ai_services {

using common::Json;

// The request's JSON body as an object. Throws std::runtime_error with a readable text when the
// body is not JSON (wrong content type or unparsable) or not an object.
const Json& json_object_body(web::Request& request);

// The body's text at `key`: `fallback` when missing or null; throws std::runtime_error when the
// value is another type.
std::string body_text(const Json& body, const char* key, const std::string& fallback = "");

// The body's list of texts at `key`: empty when missing or null; throws std::runtime_error when
// the value is not a list of texts.
std::vector<std::string> body_text_list(const Json& body, const char* key);

// The text of a caught error for answers and log lines (a bare framework error included).
std::string error_text(const std::exception_ptr& error);

// Logs `heading` with the error's text, then the error's type (C++ keeps no stack trace).
void log_failure(const std::string& heading, const std::exception_ptr& error);

}  // namespace ai_services
