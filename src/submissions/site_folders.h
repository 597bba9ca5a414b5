#pragma once
// Where one teacher's submissions live: the site folder resolved from a client-supplied teacher
// name, the task name of an activity identifier and the two folders of one activity.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace submissions {

// templates/ in the base folder.
std::filesystem::path templates_root();

// The canonical site folder of a teacher name (links resolved), or nothing when the name is
// empty, ".", holds "..", "/", "\" or a NUL byte, is not valid UTF-8, or leads outside the
// templates root. The folder need not exist.
std::optional<std::filesystem::path> safe_teacher_path(std::string_view teacher);

// The last component of an activity identifier, "/" and "\" both counting as separators.
std::string task_name_of(std::string_view activity_id);

// False for a task name that is empty, "." or "..", holds a NUL byte or is not valid UTF-8.
bool is_usable_task_name(std::string_view task_name);

// templates/<teacher>/data/<task name>/ and templates/<teacher>/uploads/<task name>/.
struct ActivityFolders {
  std::filesystem::path data;
  std::filesystem::path uploads;
};
ActivityFolders activity_folders(const std::filesystem::path& site, const std::string& task_name);

// `sub_path` ("/" or "\" separated, links resolved) inside the site folder, or nothing when it
// leads outside it or holds a NUL byte. The site folder itself is a valid result; the path need
// not exist.
std::optional<std::filesystem::path> resolve_in_site(const std::filesystem::path& site,
                                                     std::string_view sub_path);

// True when the text holds a NUL byte, which would silently end a name at the system call.
bool holds_nul(std::string_view text);

}  // namespace submissions
