/*
 * Builds the answers handlers return. Header lookup and update compare names without regard to
 * case. The helper constructors fill in status, body and Content-Type, and both the JSON answers
 * and the bare HTML answers build on text_response or on the same Response fields.
 */
#include "web/response.h"

#include <strings.h>

namespace web {

void Response::set_header(const std::string& name, const std::string& value) {
  // The value of the first header whose name matches ignoring case is replaced, and its original
  // spelling is kept. A new entry is appended only when no name matches, so set_header never adds
  // a duplicate.
  for (auto& [existing_name, existing_value] : headers) {
    if (strcasecmp(existing_name.c_str(), name.c_str()) == 0) {
      existing_value = value;
      return;
    }
  }
  headers.emplace_back(name, value);
}

std::string Response::header(const std::string& name) const {
  for (const auto& [existing_name, value] : headers) {
    if (strcasecmp(existing_name.c_str(), name.c_str()) == 0) return value;
  }
  return {};
}

Response json_response(const Json& value, int status) {
  Response response;
  response.status = status;
  // This produces compact output with UTF-8 kept as is. Invalid UTF-8 in a handler's string is
  // replaced rather than thrown as an exception.
  response.body = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  response.body.push_back('\n');
  response.set_header("Content-Type", "application/json");
  return response;
}

Response json_message(bool success, const std::string& message, int status) {
  Json value = Json::object();
  value["success"] = success;
  value["message"] = message;
  return json_response(value, status);
}

namespace {

const char* reason_text(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Request Entity Too Large";
    case 415: return "Unsupported Media Type";
    case 416: return "Requested Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // A status not listed here, such as 409, gets the generic reason text.
    default: return "Error";
  }
}

}  // namespace

Response bare_response(int status) {
  std::string reason = reason_text(status);
  // The reason text appears both in the title and in the heading, for example "404 Not Found" and
  // "Not Found".
  std::string html = "<!doctype html>\n<html lang=en>\n<title>" + std::to_string(status) + " " +
                     reason + "</title>\n<h1>" + reason + "</h1>\n";
  return text_response(html, "text/html; charset=utf-8", status);
}

Response text_response(const std::string& text, const std::string& content_type, int status) {
  Response response;
  response.status = status;
  response.body = text;
  response.set_header("Content-Type", content_type);
  return response;
}

}  // namespace web
