#include "teacher_apis/folder_lists.h"

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "teacher_apis/folder_metadata.h"
#include "teacher_apis/permissions.h"
#include "teacher_apis/site_paths.h"

namespace teacher_apis {

namespace {

struct Subfolder {
  std::string name;
  fs::path path;
};

// Whether a folder entry is a real folder (not a link to one), from the type the folder read
// gives where the file system keeps it.
bool is_real_folder(const fs::path& folder, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat status {};
  return ::lstat((folder / entry.d_name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The real subfolders of a folder (links left out), in listing order; an unreadable folder
// has none. Read with the C library's folder reader: walks visit thousands of folders, and
// some hold thousands of submission records, so every system call per entry or folder counts.
std::vector<Subfolder> real_subfolders(const fs::path& folder) {
  std::vector<Subfolder> found;
  const std::unique_ptr<DIR, int (*)(DIR*)> reader(::opendir(folder.c_str()), ::closedir);
  if (!reader) return found;
  while (const dirent* entry = ::readdir(reader.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (is_real_folder(folder, *entry)) found.push_back({std::string(name), folder / name});
  }
  return found;
}

struct WalkContext {
  std::string_view kind;
  int max_depth;
  std::string teacher;
  Json& entries;
};

// Considers every subfolder of `folder` (depth = levels below the site folder of those
// subfolders), then walks into each. `inherited` tells whether a folder above grants the kind.
void walk_permitted(const WalkContext& context, const fs::path& folder,
                    const std::string& full_path, int depth, bool inherited) {
  if (depth > context.max_depth) return;
  struct Visited {
    Subfolder subfolder;
    std::string full_path;
    bool granted;
  };
  std::vector<Visited> visited;
  for (Subfolder& subfolder : real_subfolders(folder)) {
    const std::string child_path = full_path + "/" + subfolder.name;
    const Json metadata = read_folder_metadata(subfolder.path);
    const bool granted = inherited || metadata_grants(metadata, context.kind);
    if (granted) {
      context.entries.push_back(
          folder_entry(context.teacher, subfolder.name, child_path, metadata));
    }
    visited.push_back({std::move(subfolder), child_path, granted});
  }
  for (const Visited& child : visited) {
    walk_permitted(context, child.subfolder.path, child.full_path, depth + 1, child.granted);
  }
}

}  // namespace

Json folder_entry(const std::string& teacher, const std::string& folder_name,
                  const std::string& full_path, const Json& metadata) {
  Json entry = Json::object();
  entry["teacher"] = teacher;
  entry["folderName"] = folder_name;
  entry["path"] = full_path;
  entry["meta"] = metadata;
  return entry;
}

Json accessible_folders(std::string_view kind, int max_depth,
                        const std::optional<std::string>& teacher_filter) {
  Json entries = Json::array();
  std::error_code error;
  if (!fs::is_directory(templates_root(), error)) return entries;
  for (const Subfolder& site : real_subfolders(templates_root())) {
    if (teacher_filter && !teacher_filter->empty() && site.name != *teacher_filter) continue;
    walk_permitted({kind, max_depth, site.name, entries}, site.path, site.name, 1, false);
  }
  return entries;
}

Json student_open_task_folders(std::string_view teacher) {
  Json entries = Json::array();
  std::optional<fs::path> site = site_folder(teacher);
  std::error_code error;
  if (!site || !fs::is_directory(*site, error)) return entries;
  for (const Subfolder& task : real_subfolders(*site)) {
    const Json metadata = read_folder_metadata(task.path);
    if (metadata_grants(metadata, kAllowPrivateStudents) ||
        metadata_grants(metadata, kAllowGlobalStudents)) {
      const std::string owner(teacher);
      entries.push_back(folder_entry(owner, task.name, owner + "/" + task.name, metadata));
    }
  }
  return entries;
}

Json public_task_list() {
  Json tasks = Json::array();
  std::error_code error;
  if (!fs::is_directory(templates_root(), error)) return tasks;
  for (const Subfolder& site : real_subfolders(templates_root())) {
    for (const Subfolder& task : real_subfolders(site.path)) {
      if (!metadata_grants(read_folder_metadata(task.path), kPublic)) continue;
      Json entry = Json::object();
      entry["teacher"] = site.name;
      entry["taskName"] = task.name;
      entry["url"] = "/templates/" + site.name + "/" + task.name + "/index.html";
      tasks.push_back(std::move(entry));
    }
  }
  return tasks;
}

}  // namespace teacher_apis
