#pragma once
// Lists built by walking the sites: folders open to an audience (with inheritance), the task
// folders open to students, and the public task list. Symbolic links are never walked.

#include <optional>
#include <string>
#include <string_view>

#include "common/json_file.h"

namespace teacher_apis {

using common::Json;

inline constexpr int kDefaultFolderDepth = 5;

// A folder entry: {teacher, folderName, path (the full path), meta}.
Json folder_entry(const std::string& teacher, const std::string& folder_name,
                  const std::string& full_path, const Json& metadata);

// Folder entries for every folder, at most `max_depth` levels below its site folder, that is
// permitted for `kind` by itself or by a folder above it (the permission check), each with its
// own metadata. Sites in listing order, each walked top-down (a folder's subfolders are all
// considered before the walk goes into them). A non-empty `teacher_filter` keeps one site.
// Empty when the templates root does not exist.
Json accessible_folders(std::string_view kind, int max_depth = kDefaultFolderDepth,
                        const std::optional<std::string>& teacher_filter = std::nullopt);

// Folder entries (path "teacher/name") of the task folders of `teacher` whose own metadata
// opens them to students, in listing order. Empty when the site folder does not exist.
Json student_open_task_folders(std::string_view teacher);

// {teacher, taskName, url} for every task folder of every site whose own metadata grants
// `public`, in listing order; url "/templates/{teacher}/{task}/index.html".
Json public_task_list();

}  // namespace teacher_apis
