#pragma once
// One HTTP request as a handler sees it: no socket, everything already read.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/json_file.h"

namespace web {

using Json = common::Json;

// Thrown by handlers (and by Request::json) for a bare framework answer such as 400 or 415.
struct HttpError {
  int status;
};

// One part of a multipart/form-data body. A file part's content lives in a temporary file
// that is removed with the request.
struct FormFile {
  std::string field_name;
  std::string filename;  // as the client sent it, not sanitised
  std::string content_type;
  std::filesystem::path temporary_path;
  std::uintmax_t size = 0;
};

struct FormField {
  std::string name;
  std::string value;
};

class Request {
 public:
  Request() = default;
  ~Request();
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  std::string method;          // upper case: GET, POST, ...
  std::string target;          // as received, with query
  std::string path;            // percent-decoded, without query
  std::string remote_address;  // peer IPv4/IPv6 text
  std::vector<std::pair<std::string, std::string>> query;    // decoded, in order
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::map<std::string, std::string> route_values;           // the rule's <variables>, decoded

  // The body: in memory, or spooled to a temporary file when large (removed with the request).
  std::string body;
  std::optional<std::filesystem::path> body_file;

  // The signed session: an object, changed freely by handlers; the server sends a new cookie
  // when `session_changed` is set.
  Json session = Json::object();
  bool session_changed = false;

  // First header value with this lower-case name, or empty.
  std::string header(const std::string& lower_name) const;
  // First query value with this name, or nothing.
  std::optional<std::string> query_value(const std::string& name) const;
  std::string query_value_or(const std::string& name, const std::string& fallback) const;
  std::string route_value(const std::string& name) const;

  // The body as JSON, like a classic web framework: throws HttpError{415} when the content
  // type is not application/json, HttpError{400} when it does not parse. Any JSON type.
  const Json& json();
  // As json(), but gives nothing instead of throwing (silent mode).
  const Json* json_or_null();

  // multipart/form-data or application/x-www-form-urlencoded contents (parsed on first use).
  const std::vector<FormField>& form();
  const std::vector<FormFile>& files();
  std::optional<std::string> form_value(const std::string& name);
  std::vector<std::string> form_values(const std::string& name);
  std::vector<const FormFile*> files_named(const std::string& field_name);

  // Reads the whole body (from memory or the spool file).
  std::string body_text() const;

  void mark_session_changed() { session_changed = true; }

 private:
  void parse_form();
  bool form_parsed_ = false;
  std::vector<FormField> form_fields_;
  std::vector<FormFile> form_files_;
  bool json_parsed_ = false;
  bool json_valid_ = false;
  Json json_;
};

}  // namespace web
