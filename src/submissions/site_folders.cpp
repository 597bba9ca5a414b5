#include "submissions/site_folders.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "common/folders.h"
#include "submissions/text_input.h"

namespace submissions {

namespace fs = std::filesystem;

namespace {

// The canonical form of a path that may not exist. A path the file system refuses to examine
// (a name too long, for instance) is taken as it is written, so that the caller's later use of
// it reports the real error.
fs::path lenient_canonical(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(path, error);
  if (error) canonical = path.lexically_normal();
  // A trailing separator names the same folder; drop it so that paths compare equal.
  std::string text = canonical.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return fs::path(text);
}

bool lies_inside(const fs::path& candidate, const fs::path& folder) {
  const std::string prefix = folder.string() + "/";
  const std::string text = candidate.string();
  return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The canonical templates root, resolved again at most once a second per thread: resolving
// walks every component of the base folder, which each submission of a busy class would
// otherwise pay for.
fs::path canonical_templates_root() {
  struct Resolved {
    std::string root;
    fs::path canonical;
    std::chrono::steady_clock::time_point at;
  };
  thread_local Resolved resolved;
  const auto now = std::chrono::steady_clock::now();
  const fs::path root = templates_root();
  if (resolved.root != root.string() || now - resolved.at >= std::chrono::seconds(1)) {
    resolved = {root.string(), lenient_canonical(root), now};
  }
  return resolved.canonical;
}

// The root joined with one plain name: only that last name can be a link still to resolve, so
// anything else there (or nothing at all) is already canonical.
fs::path canonical_site(const fs::path& root, const std::string& teacher) {
  const fs::path joined = root / teacher;
  struct stat status {};
  if (::lstat(joined.c_str(), &status) == 0 ? !S_ISLNK(status.st_mode) : errno == ENOENT) {
    return joined;
  }
  return lenient_canonical(joined);
}

}  // namespace

fs::path templates_root() { return common::base_folder() / "templates"; }

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::optional<fs::path> safe_teacher_path(std::string_view teacher) {
  if (teacher.empty() || teacher == "." || teacher.find("..") != std::string_view::npos ||
      teacher.find_first_of("/\\") != std::string_view::npos || holds_nul(teacher) ||
      !is_valid_utf8(teacher)) {
    return std::nullopt;
  }
  const fs::path root = canonical_templates_root();
  const fs::path site = canonical_site(root, std::string(teacher));
  if (!lies_inside(site, root)) return std::nullopt;
  return site;
}

std::string task_name_of(std::string_view activity_id) {
  const std::size_t separator = activity_id.find_last_of("/\\");
  if (separator == std::string_view::npos) return std::string(activity_id);
  return std::string(activity_id.substr(separator + 1));
}

bool is_usable_task_name(std::string_view task_name) {
  return !task_name.empty() && task_name != "." && task_name != ".." && !holds_nul(task_name) &&
         is_valid_utf8(task_name);
}

ActivityFolders activity_folders(const fs::path& site, const std::string& task_name) {
  return {site / "data" / task_name, site / "uploads" / task_name};
}

std::optional<fs::path> resolve_in_site(const fs::path& site, std::string_view sub_path) {
  if (holds_nul(sub_path)) return std::nullopt;
  std::string relative(sub_path);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  const fs::path base = lenient_canonical(site);
  // An absolute sub-path replaces the base, as joining does; it is then judged like any other.
  const fs::path resolved = lenient_canonical(base / fs::path(relative));
  if (resolved == base || lies_inside(resolved, base)) return resolved;
  return std::nullopt;
}

}  // namespace submissions
