#pragma once
// multipart/form-data reader: every part's field name and file name kept, repeated fields in
// order; file parts written to temporary files.

#include <filesystem>
#include <string>
#include <vector>

#include "web/request.h"

namespace web {

// The boundary parameter of a Content-Type header, or empty.
std::string multipart_boundary(const std::string& content_type);

// Parses a body held in memory or in a file. Throws HttpError{400} on a malformed body.
void parse_multipart(const std::string& boundary, const std::string& body,
                     const std::filesystem::path* body_file, std::vector<FormField>& fields,
                     std::vector<FormFile>& files);

}  // namespace web
