#pragma once
// What the AI routes take from the teacher sites and the data platform: site path resolution,
// folder metadata and the page prompt template, in one place.

#include <filesystem>
#include <optional>
#include <string>

#include "common/json_file.h"

namespace ai_services {

// The site path resolution in the site of `teacher` (never the administrators' root mode):
// the canonical absolute path, or nothing when invalid (an empty teacher names no site).
std::optional<std::filesystem::path> resolve_in_site(const std::string& current_teacher,
                                                     const std::string& teacher,
                                                     const std::string& sub_path);

// The folder's metadata object (empty when it has none or it cannot be read).
common::Json read_task_metadata(const std::filesystem::path& folder);

// Writes the folder's metadata; false (logged) on failure.
bool write_task_metadata(const std::filesystem::path& folder, const common::Json& metadata);

// The page prompt template.
const std::string& page_prompt_template();

}  // namespace ai_services
