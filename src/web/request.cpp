/*
 * Answers a handler's questions about one request from fields the connection already filled in.
 * Headers, query and route values are found by a linear search, and the body is read from memory
 * or from its spool file. JSON and form contents are parsed on first use and cached in private
 * members behind parsed flags, so each parse runs at most once per request. The destructor deletes
 * every temporary file the request owns.
 */
#include "web/request.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "common/text.h"
#include "web/multipart.h"
#include "web/url.h"

namespace web {

Request::~Request() {
  std::error_code ignored;
  for (const FormFile& file : form_files_) {
    // The error_code overload of remove does not throw, so a file that is already gone cannot make
    // the destructor throw.
    std::filesystem::remove(file.temporary_path, ignored);
  }
  if (body_file) std::filesystem::remove(*body_file, ignored);
}

std::string Request::header(const std::string& lower_name) const {
  for (const auto& [name, value] : headers) {
    // The comparison is exact, so callers must pass the name in lower case to match the stored
    // names.
    if (name == lower_name) return value;
  }
  return {};
}

std::optional<std::string> Request::query_value(const std::string& name) const {
  for (const auto& [key, value] : query) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::string Request::query_value_or(const std::string& name, const std::string& fallback) const {
  auto value = query_value(name);
  return value ? *value : fallback;
}

std::string Request::route_value(const std::string& name) const {
  auto found = route_values.find(name);
  return found == route_values.end() ? std::string() : found->second;
}

std::string Request::body_text() const {
  if (!body_file) return body;
  // A spooled body is copied whole into a string, so even a large upload ends up fully in memory
  // here.
  std::ifstream stream(*body_file, std::ios::binary);
  std::ostringstream content;
  content << stream.rdbuf();
  return content.str();
}

namespace {

// The media type of a Content-Type header, lower case, without parameters.
std::string media_type(const std::string& content_type) {
  // The text is cut at the first ';', or kept whole when there is none. For example, "
  // Application/JSON; charset=utf-8" gives "application/json".
  std::string type = content_type.substr(0, content_type.find(';'));
  return common::to_lower_ascii(common::trim(type));
}

bool is_json_media_type(const std::string& type) {
  return type == "application/json" ||
         (common::starts_with(type, "application/") && common::ends_with(type, "+json"));
}

}  // namespace

const Json* Request::json_or_null() {
  if (!json_parsed_) {
    // The flag is set before parsing, so a non-JSON type or a failed non-throwing parse is
    // remembered and never retried.
    json_parsed_ = true;
    if (is_json_media_type(media_type(header("content-type")))) {
      json_ = Json::parse(body_text(), nullptr, false);
      json_valid_ = !json_.is_discarded();
    }
  }
  return json_valid_ ? &json_ : nullptr;
}

const Json& Request::json() {
  // The type is checked first because json_or_null only returns null for a wrong type. Once the
  // type is right, null can only mean the body did not parse, which gives 400.
  if (!is_json_media_type(media_type(header("content-type")))) throw HttpError{415};
  const Json* value = json_or_null();
  if (value == nullptr) throw HttpError{400};
  return *value;
}

void Request::parse_form() {
  if (form_parsed_) return;
  form_parsed_ = true;
  std::string content_type = header("content-type");
  std::string type = media_type(content_type);
  if (type == "multipart/form-data") {
    std::string boundary = multipart_boundary(content_type);
    // form_parsed_ is already set at this point, so a later call does not throw again and returns
    // empty lists.
    if (boundary.empty()) throw HttpError{400};
    const std::filesystem::path* spool = body_file ? &*body_file : nullptr;
    parse_multipart(boundary, body, spool, form_fields_, form_files_);
  } else if (type == "application/x-www-form-urlencoded") {
    // Any other media type leaves both lists empty.
    for (auto& [name, value] : parse_query(body_text())) {
      form_fields_.push_back(FormField{name, value});
    }
  }
}

const std::vector<FormField>& Request::form() {
  parse_form();
  return form_fields_;
}

const std::vector<FormFile>& Request::files() {
  parse_form();
  return form_files_;
}

std::optional<std::string> Request::form_value(const std::string& name) {
  for (const FormField& field : form()) {
    if (field.name == name) return field.value;
  }
  return std::nullopt;
}

std::vector<std::string> Request::form_values(const std::string& name) {
  std::vector<std::string> values;
  for (const FormField& field : form()) {
    if (field.name == name) values.push_back(field.value);
  }
  return values;
}

std::vector<const FormFile*> Request::files_named(const std::string& field_name) {
  std::vector<const FormFile*> matching;
  for (const FormFile& file : files()) {
    if (file.field_name == field_name) matching.push_back(&file);
  }
  return matching;
}

}  // namespace web
