#pragma once
// JSON files as this system stores them: UTF-8, two-space indent, non-ASCII kept as is,
// written whole or not at all.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace common {

using Json = nlohmann::ordered_json;

// The stored text of a value: two-space indent, non-ASCII as is; invalid UTF-8 is replaced
// rather than thrown on, so that a stray byte never blocks a save.
std::string to_stored_text(const Json& value);

// Reads and parses a file; throws std::runtime_error (unreadable) or Json::parse_error.
Json read_json_file(const std::filesystem::path& path);

// Reads and parses a file only when it is a regular file reached without a link; nothing when
// it is missing, a link or anything else. Throws std::runtime_error (unreadable) or
// Json::parse_error. One open and one examination: folder walks read thousands of these.
std::optional<Json> read_real_json_file(const std::filesystem::path& path);

// Writes the text to a temporary file in the same folder, flushes and syncs it, renames it over
// `path` and syncs the folder. Throws std::runtime_error on failure; the old file is then intact.
void write_file_atomically(const std::filesystem::path& path, const std::string& content);

// write_file_atomically(path, to_stored_text(value)).
void write_json_file(const std::filesystem::path& path, const Json& value);

// Copies a damaged file to "<path>.corrupted.<YYYYmmddHHMMSS>" (time stamps kept) and gives the
// copy's path. Throws std::filesystem::filesystem_error when the copy fails.
std::filesystem::path keep_damaged_copy(const std::filesystem::path& path);

}  // namespace common
