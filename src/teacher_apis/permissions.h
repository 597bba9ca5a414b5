#pragma once
// Who may see a folder: the inherited permission check on full paths ("teacher/a/b") and the
// students' access to task folders.

#include <string_view>

namespace teacher_apis {

// Permission kinds a folder's metadata can grant through inheritance.
inline constexpr std::string_view kPublic = "public";
inline constexpr std::string_view kAllowOtherTeachers = "allowOtherTeachers";
// The two flags that open a task folder to students; either one suffices.
inline constexpr std::string_view kAllowPrivateStudents = "allowPrivateStudents";
inline constexpr std::string_view kAllowGlobalStudents = "allowGlobalStudents";

// True when the folder named by the full path, or any folder above it up to its task folder,
// exists and grants `kind`. "\" counts as "/"; one trailing "/" is ignored; fewer than two
// components, or an empty, "." or ".." component, never passes. A level reached through a link
// that leaves the site is not consulted.
bool check_permission(std::string_view full_path, std::string_view kind);

// True when the task folder `task_name` of `teacher` grants either student flag by its own
// metadata. A task name that is not a single folder name is refused.
bool student_access(std::string_view teacher, std::string_view task_name);

}  // namespace teacher_apis
