#pragma once
// An answer a handler gives back; the server turns it into bytes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/json_file.h"

namespace web {

class OpenFile;

using Json = common::Json;

// A file to stream, or part of one (single range).
struct FileBody {
  std::filesystem::path path;
  std::uintmax_t offset = 0;
  std::uintmax_t length = 0;
  // Removed once sent (ZIP downloads written to a private temporary folder).
  bool remove_after_send = false;
  // The file as the responder opened and checked it; when empty, `path` is opened to send.
  std::shared_ptr<const OpenFile> opened;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::optional<FileBody> file;

  void set_header(const std::string& name, const std::string& value);
  std::string header(const std::string& name) const;  // case-insensitive, first match
};

// {success: false, message} style answers and plain JSON answers.
Response json_response(const Json& value, int status = 200);
Response json_message(bool success, const std::string& message, int status = 200);
// The framework's bare answers (404, 405, 400, 415, 500) without the JSON envelope.
Response bare_response(int status);
Response text_response(const std::string& text, const std::string& content_type, int status = 200);

}  // namespace web
