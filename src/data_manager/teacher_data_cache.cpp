/*
 * Caches each teacher's assignments and submissions in memory, keyed by user name, reading the
 * teacher's two files on first access and writing changed entries back later in an auto-save pass.
 * Reads and update_teacher_data work under data_lock, and update_teacher_data only marks the entry
 * as modified. run_auto_save_pass copies each marked entry under data_lock and then writes it
 * outside that lock, under a mutex of that teacher's own. Files found unparsable on load are
 * remembered and copied aside just before the first write that replaces them.
 */
#include "data_manager/teacher_data_cache.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/logging.h"
#include "data_manager/storage_paths.h"

namespace data_manager {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDataTypes[] = {"assignments", "submissions"};

// Every piece of process-wide state is created once and never destroyed, so that a worker
// thread still running while the process ends never touches a destroyed object.
struct TeacherCache {
  // std::less<> lets find take a std::string_view, as forget_teacher_data does, without building a
  // string.
  std::map<std::string, Json, std::less<>> entries;
  // Holds a flag for every cached teacher; true means memory differs from disk and the next
  // auto-save pass writes the entry.
  std::map<std::string, bool, std::less<>> modified;
};

TeacherCache& cache() {
  static auto* instance = new TeacherCache();
  return *instance;
}

// Files that could not be parsed (or held no list) when loaded; each is kept as a dated copy
// before the first write replaces it.
struct DamagedFiles {
  std::mutex lock;
  // Guarded by its own mutex rather than data_lock, because writes consult it without holding
  // data_lock.
  std::set<fs::path> paths;
};

DamagedFiles& damaged_files() {
  static auto* instance = new DamagedFiles();
  return *instance;
}

void remember_damaged(const fs::path& file) {
  auto& damaged = damaged_files();
  std::lock_guard lock(damaged.lock);
  damaged.paths.insert(file);
}

// Throws when the copy fails, so the damaged file is not replaced this time.
void keep_damaged_before_overwrite(const fs::path& file) {
  auto& damaged = damaged_files();
  std::lock_guard lock(damaged.lock);
  // Only files remembered as damaged are copied; a healthy file is overwritten directly.
  if (!damaged.paths.contains(file)) {
    return;
  }
  if (fs::exists(file)) {
    const fs::path backup = common::keep_damaged_copy(file);
    common::log_line("📁 已备份损坏文件至: " + backup.string());
  }
  // Forgotten only after a successful copy; when the copy throws, the write is skipped and the
  // copy is tried again on the next write.
  damaged.paths.erase(file);
}

// One mutex per teacher serialises that teacher's file writes, independently of data_lock.
std::mutex& save_mutex_for(const std::string& username) {
  static auto* registry_lock = new std::mutex();
  static auto* mutexes = new std::map<std::string, std::unique_ptr<std::mutex>>();
  std::lock_guard lock(*registry_lock);
  // Mutexes are never erased, so the returned reference stays valid for the life of the process,
  // and different teachers can write at the same time.
  auto& slot = (*mutexes)[username];
  if (!slot) {
    slot = std::make_unique<std::mutex>();
  }
  return *slot;
}

std::size_t entry_count(const Json& value) { return value.is_array() ? value.size() : 0; }

Json load_list_file(const fs::path& file, const std::string& data_type) {
  // A missing file simply counts as empty and is not treated as damaged.
  if (!fs::exists(file)) {
    return Json::array();
  }
  Json content;
  try {
    content = common::read_json_file(file);
  } catch (const std::exception&) {
    remember_damaged(file);
    return Json::array();
  }
  if (!content.is_array()) {
    remember_damaged(file);
    // A file that parses but holds no list is treated like an unparsable one: empty in memory and
    // copied aside before the next write.
    content = Json::array();
  }
  common::log_line("✅ 加载 " + data_type + ": " + std::to_string(content.size()) + " 条记录");
  return content;
}

Json read_teacher_data(const std::string& username) {
  const fs::path folder = get_teacher_data_dir(username);
  common::log_line("📂 加载教师数据: " + username + ", 目录: " + folder.string());
  Json data = get_empty_teacher_data();
  // A teacher seen for the first time gets the folder and two empty list files at once.
  if (!fs::exists(folder)) {
    fs::create_directories(folder);
    for (const char* data_type : kDataTypes) {
      common::write_json_file(get_teacher_data_file(username, data_type), Json::array());
    }
    common::log_line("✅ 创建新的教师数据目录: " + folder.string());
    return data;
  }
  for (const char* data_type : kDataTypes) {
    data[data_type] = load_list_file(get_teacher_data_file(username, data_type), data_type);
  }
  return data;
}

// Requires data_lock.
Json& load_locked(const std::string& username) {
  auto& state = cache();
  if (auto found = state.entries.find(username); found != state.entries.end()) {
    return found->second;
  }
  Json data;
  try {
    data = read_teacher_data(username);
    state.modified[username] = false;
    common::log_line("✅ 成功加载教师 " + username + " 的数据到内存");
  } catch (const std::exception& error) {
    common::log_line("❌ 加载教师 " + username + " 数据失败: " + error.what());
    data = get_empty_teacher_data();
    state.modified[username] = false;
  }
  return state.entries.emplace(username, std::move(data)).first->second;
}

// Takes a copy of a modified entry for writing and clears its flag; nothing when there is none.
std::optional<Json> take_copy_for_writing(const std::string& username) {
  std::lock_guard lock(data_lock());
  auto& state = cache();
  auto found = state.entries.find(username);
  if (found == state.entries.end()) {
    return std::nullopt;
  }
  // The flag is cleared before the write. An update_teacher_data during the write sets it again,
  // so the next pass writes the newer data.
  state.modified[username] = false;
  return found->second;
}

std::vector<std::string> modified_teachers() {
  std::lock_guard lock(data_lock());
  std::vector<std::string> names;
  for (const auto& [username, modified] : cache().modified) {
    if (modified) {
      names.push_back(username);
    }
  }
  return names;
}

}  // namespace

std::mutex& data_lock() {
  static auto* lock = new std::mutex();
  return *lock;
}

Json get_empty_teacher_data() {
  Json data = Json::object();
  data["assignments"] = Json::array();
  data["submissions"] = Json::array();
  return data;
}

void load_teacher_data_to_memory(std::string_view username) {
  std::lock_guard lock(data_lock());
  load_locked(std::string(username));
}

Json get_teacher_data(std::string_view username) {
  std::lock_guard lock(data_lock());
  return load_locked(std::string(username));
}

void update_teacher_data(std::string_view username, Json new_data) {
  std::lock_guard lock(data_lock());
  auto& state = cache();
  const std::string name(username);
  state.entries[name] = std::move(new_data);
  state.modified[name] = true;
}

bool save_teacher_data_to_disk(std::string_view username, const Json& data) {
  const std::string name(username);
  try {
    std::lock_guard save_lock(save_mutex_for(name));
    fs::create_directories(get_teacher_data_dir(name));
    for (const char* data_type : kDataTypes) {
      // A data type missing from the data leaves its file as it is.
      if (!data.is_object() || !data.contains(data_type)) {
        continue;
      }
      const fs::path file = get_teacher_data_file(name, data_type);
      // A throw here, from a failed backup or write, aborts the remaining types and gives false;
      // files written before it stay written.
      keep_damaged_before_overwrite(file);
      common::write_json_file(file, data[data_type]);
      common::log_line("✅ 保存 " + std::string(data_type) +
                       " 数据: " + std::to_string(entry_count(data[data_type])) + " 条记录");
    }
    common::log_line("💾 教师 " + name + " 数据已成功保存到磁盘");
    return true;
  } catch (const std::exception& error) {
    common::log_line("❌ 保存教师 " + name + " 数据到磁盘失败: " + error.what());
    return false;
  }
}

int run_auto_save_pass() {
  int written = 0;
  for (const std::string& username : modified_teachers()) {
    // Gives nothing when the teacher was forgotten after the name list was taken.
    std::optional<Json> copy = take_copy_for_writing(username);
    if (!copy) {
      continue;
    }
    if (save_teacher_data_to_disk(username, *copy)) {
      common::log_line("🔄 教师 " + username + " 自动保存完成");
      ++written;
    } else {
      common::log_line("❌ 教师 " + username + " 自动保存失败");
      std::lock_guard lock(data_lock());
      // Marks the teacher as modified again so that the next pass retries the write.
      cache().modified[username] = true;
    }
  }
  return written;
}

int save_all_modified_teacher_data() { return run_auto_save_pass(); }

void forget_teacher_data(std::string_view username) {
  std::lock_guard lock(data_lock());
  auto& state = cache();
  // Dropping the entry discards any unsaved changes; nothing is written to disk.
  if (auto found = state.entries.find(username); found != state.entries.end()) {
    state.entries.erase(found);
  }
  if (auto found = state.modified.find(username); found != state.modified.end()) {
    state.modified.erase(found);
  }
}

void clear_teacher_data_cache() {
  {
    // The two locks are taken one after the other, never both at once.
    std::lock_guard lock(data_lock());
    cache().entries.clear();
    cache().modified.clear();
  }
  auto& damaged = damaged_files();
  std::lock_guard lock(damaged.lock);
  damaged.paths.clear();
}

}  // namespace data_manager
