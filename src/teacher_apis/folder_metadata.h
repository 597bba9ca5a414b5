#pragma once
// Folder metadata: the JSON object in a folder's ".task.json", which marks the folder public,
// shared with other teachers or open to students and carries descriptive keys.

#include <filesystem>
#include <string>
#include <string_view>

#include "common/json_file.h"

namespace teacher_apis {

using common::Json;

inline constexpr const char* kMetadataFileName = ".task.json";

// The metadata of a folder: the object in its ".task.json", or an empty object when the file
// is missing, unreadable, not JSON, not an object, or not a regular file (a link is not
// followed). Never throws.
Json read_folder_metadata(const std::filesystem::path& folder);

// The metadata of the task folder templates/<teacher>/<task_name>; empty when either name is not
// a single folder name.
Json read_task_metadata(std::string_view teacher, std::string_view task_name);

// Replaces the folder's ".task.json" whole (temporary file, then rename). Never makes the folder.
// On failure logs "保存元数据失败: {e}" and gives false.
bool write_folder_metadata(const std::filesystem::path& folder, const Json& metadata);

// The truth rule of flags: every value but false, null, 0, "", [] and {} counts as true.
bool is_granted(const Json& value);

// True when the metadata holds `key` with a value that counts as true.
bool metadata_grants(const Json& metadata, std::string_view key);

// The goal text a folder gets at creation for its requested page kind ("" for unknown kinds).
std::string goal_for_template(std::string_view page_kind);

// The metadata of a folder created by a teacher, keys in their stored order: name, createdAt,
// the four flags (false), creator, template, description, goal.
Json creation_metadata(const std::string& name, const std::string& creator,
                       const std::string& page_kind, const std::string& description);

}  // namespace teacher_apis
