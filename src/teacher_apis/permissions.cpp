/*
 * Answers two access questions from folder metadata. check_permission splits a full path into the
 * teacher and the folder components. It walks from the deepest folder up to the task folder just
 * below the site, asks metadata_grants of each existing level, and stops at the first grant.
 * student_access reads only the named task folder's own metadata.
 */
#include "teacher_apis/permissions.h"

#include <string>
#include <vector>

#include "common/text.h"
#include "teacher_apis/folder_metadata.h"
#include "teacher_apis/site_paths.h"

namespace teacher_apis {

namespace {

// The components of a full path, or nothing when one of them is not a plain name.
std::optional<std::vector<std::string>> full_path_components(std::string_view full_path) {
  std::string text(full_path);
  for (char& character : text) {
    if (character == '\\') character = '/';
  }
  std::vector<std::string> parts = common::split(text, '/');
  // One trailing separator is dropped, so "t/a/" gives t and a; a teacher with no folder below
  // never qualifies.
  if (!parts.empty() && parts.back().empty()) parts.pop_back();
  if (parts.size() < 2) return std::nullopt;
  for (const std::string& part : parts) {
    if (!common::is_plain_name(part)) return std::nullopt;
  }
  return parts;
}

}  // namespace

bool check_permission(std::string_view full_path, std::string_view kind) {
  std::optional<std::vector<std::string>> parts = full_path_components(full_path);
  if (!parts) return false;
  std::optional<fs::path> site = site_folder((*parts)[0]);
  if (!site) return false;
  // For "t/x/y" this tries "x/y" and then "x"; depth 0, the site root itself, is never consulted.
  for (std::size_t depth = parts->size() - 1; depth >= 1; --depth) {
    std::string relative;
    for (std::size_t index = 1; index <= depth; ++index) {
      if (index > 1) relative += '/';
      relative += (*parts)[index];
    }
    std::optional<fs::path> folder = resolve_below(*site, relative);
    std::error_code error;
    if (folder && fs::is_directory(*folder, error) &&
        metadata_grants(read_folder_metadata(*folder), kind)) {
      return true;
    }
  }
  return false;
}

bool student_access(std::string_view teacher, std::string_view task_name) {
  if (!common::is_plain_name(task_name)) return false;
  const Json metadata = read_task_metadata(teacher, task_name);
  return metadata_grants(metadata, kAllowPrivateStudents) ||
         metadata_grants(metadata, kAllowGlobalStudents);
}

}  // namespace teacher_apis
