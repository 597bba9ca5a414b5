/*
 * Turns the JSON bodies and caught exceptions of the AI routes into plain values and readable
 * texts. The body readers rethrow framework HttpErrors as std::runtime_error with a fixed message,
 * so handlers need to catch only std::exception. error_text applies the same status mapping to any
 * stored exception, and log_failure uses error_text.
 */
#include "ai_services/request_values.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <typeinfo>

#include "common/logging.h"

namespace ai_services {

namespace {

// Only 415 and 400 get a written explanation; for example, 413 becomes "413 HTTP error".
std::string framework_error_text(int status) {
  switch (status) {
    case 415:
      return "415 Unsupported Media Type: the request body is not application/json";
    case 400:
      return "400 Bad Request: the request body is not valid JSON";
    default:
      return std::to_string(status) + " HTTP error";
  }
}

std::string readable_type_name(const std::type_info* type) {
  if (type == nullptr) return "unknown";
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
  // Falls back to the raw type name when demangling fails. The unique_ptr frees the buffer that
  // __cxa_demangle allocates.
  return status == 0 && name ? std::string(name.get()) : std::string(type->name());
}

}  // namespace

const Json& json_object_body(web::Request& request) {
  try {
    const Json& body = request.json();
    if (!body.is_object()) throw std::runtime_error("the request body is not a JSON object");
    return body;
  } catch (const web::HttpError& error) {
    throw std::runtime_error(framework_error_text(error.status));
  }
}

std::string body_text(const Json& body, const char* key, const std::string& fallback) {
  auto found = body.find(key);
  // Null counts as missing, while a present non-string value such as a number is rejected rather
  // than converted.
  if (found == body.end() || found->is_null()) return fallback;
  if (!found->is_string()) throw std::runtime_error(std::string("'") + key + "' must be a text");
  return found->get<std::string>();
}

std::vector<std::string> body_text_list(const Json& body, const char* key) {
  auto found = body.find(key);
  if (found == body.end() || found->is_null()) return {};
  const std::string complaint = std::string("'") + key + "' must be a list of texts";
  if (!found->is_array()) throw std::runtime_error(complaint);
  std::vector<std::string> texts;
  for (const Json& entry : *found) {
    // A single non-text entry rejects the whole list; no partial list is returned.
    if (!entry.is_string()) throw std::runtime_error(complaint);
    texts.push_back(entry.get<std::string>());
  }
  return texts;
}

std::string error_text(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const web::HttpError& failure) {
    return framework_error_text(failure.status);
  } catch (const std::exception& failure) {
    return failure.what();
  } catch (...) {
    return "unknown error";
  }
}

void log_failure(const std::string& heading, const std::exception_ptr& error) {
  common::log_line(heading + error_text(error));
  const std::type_info* type = nullptr;
  // The exception is rethrown a second time only to take its dynamic type. Anything not derived
  // from std::exception leaves the type null, which is logged as "unknown".
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& failure) {
    type = &typeid(failure);
  } catch (...) {
  }
  common::log_line("异常类型: " + readable_type_name(type));
}

}  // namespace ai_services
