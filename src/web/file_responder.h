#pragma once
// The confined file responder: a folder and a client-supplied relative path in, a streamed
// file (or a bare 404) out, with content type, validators, 304 and single ranges.

#include <filesystem>
#include <optional>
#include <string>

#include "web/request.h"
#include "web/response.h"

namespace web {

// Normalises a relative path: empty and "." components dropped, ".." removes the one before.
// Nothing when the path is absolute, still begins with "..", or holds a "\".
std::optional<std::string> normalise_relative_path(const std::string& relative);

// Sends `folder/relative` when it is an existing regular file inside the folder, else bare 404.
Response send_from_directory(const Request& request, const std::filesystem::path& folder,
                             const std::string& relative);

struct SendOptions {
  std::string content_type;                // empty: guessed from the extension
  std::optional<std::string> disposition;  // full Content-Disposition value
};

// Sends one file that the caller has already confined. Throws std::runtime_error when it
// cannot be opened.
Response send_file(const Request& request, const std::filesystem::path& file,
                   const SendOptions& options = {});

// "attachment; filename=..." with an ASCII fallback and filename*=UTF-8''... when needed.
std::string attachment_disposition(const std::string& download_name);

}  // namespace web
