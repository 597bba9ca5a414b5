#pragma once
#include <string>

namespace web {
// The standard content type for a file name's extension; "application/octet-stream" when unknown.
std::string guess_content_type(const std::string& filename);
}  // namespace web
