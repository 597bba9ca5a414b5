#include "app/default_files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/folders.h"
#include "common/json_file.h"
#include "common/logging.h"
#include "common/text.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// (source below the defaults folder, target below the base folder), in restore order.
constexpr std::array<const char*, 4> kRestoredFolders = {"uploads", "data", "templates/teach",
                                                         "logs"};

// Shared collections are restored when damaged or empty; every other file only when missing.
bool is_shared_collection_file(const fs::path& relative_target) {
  return relative_target.generic_string().find("data/shared") != std::string::npos &&
         common::ends_with(relative_target.filename().string(), ".json");
}

// Copies contents, modification time and permissions.
void copy_delivered_file(const fs::path& source, const fs::path& target) {
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  fs::last_write_time(target, fs::last_write_time(source));
  fs::permissions(target, fs::status(source).permissions(), fs::perm_options::replace);
}

void restore_file(const fs::path& source, const fs::path& target, const fs::path& relative) {
  const bool exists = fs::exists(target);
  if (is_shared_collection_file(relative)) {
    if (exists && !is_shared_file_replaceable(target)) return;
    copy_delivered_file(source, target);
    common::log_line("[OK] 从打包资源恢复配置文件：" + target.string());
    return;
  }
  if (!exists) copy_delivered_file(source, target);
}

// The folder's entries in name order, so that restores and their log lines are repeatable.
std::vector<fs::directory_entry> sorted_entries(const fs::path& folder) {
  std::vector<fs::directory_entry> entries(fs::directory_iterator(folder), {});
  std::sort(entries.begin(), entries.end(),
            [](const auto& left, const auto& right) { return left.path() < right.path(); });
  return entries;
}

// Walks the source tree top-down: in each folder its subfolders are made and its files
// restored by their rule before the walk descends.
void restore_tree(const fs::path& source, const fs::path& target, const fs::path& relative) {
  const auto entries = sorted_entries(source);
  for (const auto& entry : entries) {
    if (entry.is_directory()) fs::create_directories(target / entry.path().filename());
  }
  for (const auto& entry : entries) {
    const fs::path name = entry.path().filename();
    if (entry.is_regular_file()) restore_file(entry.path(), target / name, relative / name);
  }
  for (const auto& entry : entries) {
    const fs::path name = entry.path().filename();
    if (entry.is_directory()) restore_tree(entry.path(), target / name, relative / name);
  }
}

void restore_folder(const fs::path& source_root, const fs::path& base_folder,
                    const std::string& name) {
  const fs::path target_root = base_folder / name;
  fs::create_directories(target_root);
  if (!fs::is_directory(source_root / name)) return;
  restore_tree(source_root / name, target_root, name);
}

}  // namespace

bool is_shared_file_replaceable(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return true;
  std::ostringstream content;
  content << stream.rdbuf();
  if (stream.bad()) return true;
  const std::string text = common::trim(content.str());
  if (text.empty()) return true;
  try {
    const common::Json value = common::Json::parse(text);
    return (value.is_array() || value.is_object()) && value.empty();
  } catch (const std::exception&) {
    return true;
  }
}

void restore_defaults(const std::filesystem::path& defaults_folder,
                      const std::filesystem::path& base_folder) {
  for (const char* name : kRestoredFolders) restore_folder(defaults_folder, base_folder, name);
}

void initialize_folders() {
  restore_defaults(common::resource_path("defaults"), common::base_folder());
}

}  // namespace app
