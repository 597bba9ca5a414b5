#pragma once
// Finding files and folders of a site by name.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/json_file.h"

namespace teacher_apis {

// The text in Unicode lower case (invalid UTF-8 bytes read as U+FFFD).
std::string lower_case(std::string_view text);

// Walks `folder` (physical, within `base`) top-down; for each visited folder first its
// subfolders, then its files, in listing order, whose own name contains `keyword` (both in
// lower case) give {name, type, path (relative to `folder`), full_path, size, modified}.
// Symbolic links are matched by name but never walked. A folder that does not exist gives
// nothing. Throws std::filesystem::filesystem_error when a folder cannot be read.
common::Json search_names(const std::filesystem::path& base, const std::filesystem::path& folder,
                          std::string_view keyword);

}  // namespace teacher_apis
