/*
 * Keeps the four shared template collections in one in-memory JSON object, filled on first use
 * from one file per collection and written back on every change. All entry points take data_lock,
 * the same mutex that guards the teacher cache, and then call the *_locked helpers, which assume
 * it is held. Loading falls back to the built-in default for each collection separately. A
 * collection whose file failed to parse is noted together with its fallback, so that saving the
 * unchanged default does not replace the damaged file.
 */
#include "data_manager/shared_data.h"

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/logging.h"
#include "common/time_stamps.h"
#include "data_manager/storage_paths.h"
#include "data_manager/teacher_data_cache.h"

namespace data_manager {
namespace {

namespace fs = std::filesystem;

// Pairs the key of a collection inside the shared JSON object with the stem of its file in
// data/shared/.
struct SharedCollection {
  const char* key;
  const char* file_stem;
};

// In the order the collections are loaded and written.
constexpr SharedCollection kCollections[] = {
    {"promptTemplates", "prompt_templates"},
    {"interactiveTemplates", "interactive_templates"},
    {"assignmentTemplates", "assignment_templates"},
    {"pageTemplates", "page_templates"},
};

// Guarded by data_lock. Never destroyed, like the teacher cache.
struct SharedCache {
  // Empty until the first load and after clear_shared_data_cache; once filled, it is served as is
  // and the files are not read again.
  std::optional<Json> data;
  // Collections whose file could not be parsed, with the default they fell back to.
  std::map<std::string, Json> damaged_fallbacks;
};

SharedCache& shared_cache() {
  // Allocated once and never deleted, so no destructor runs at process exit.
  static auto* instance = new SharedCache();
  return *instance;
}

// Joins the lines with single newlines and adds none at the end: {"a", "b"} gives "a\nb", and an
// empty list gives an empty text.
std::string join_lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) {
    if (!text.empty()) {
      text += '\n';
    }
    text += line;
  }
  return text;
}

// Each default builder is given the time taken once in get_empty_shared_data, so every entry of
// one default set carries the same stamp.
Json default_prompt_template(const std::string& now) {
  Json entry = Json::object();
  entry["id"] = "chinese_reading";
  entry["name"] = "语文阅读理解模板";
  entry["content"] = join_lines({"请生成一道高中语文阅读理解题，要求：",
                                 "1. 提供一篇500-800字的现代文阅读材料", "2. 设置3-5个理解性问题",
                                 "3. 问题类型包括：主旨概括、细节理解、词句赏析、作者观点分析",
                                 "4. 提供详细的参考答案和评分标准", "5. 分值设置为15-20分"});
  entry["type"] = "text";
  entry["subject"] = "语文";
  entry["difficulty"] = "中等";
  entry["creator"] = "admin";
  entry["createdAt"] = now;
  return entry;
}

Json default_interactive_template(const std::string& now) {
  Json entry = Json::object();
  entry["id"] = "chemistry_experiment";
  entry["name"] = "化学实验模拟";
  entry["description"] = "模拟化学实验的交互式学习";
  entry["code"] = "<div class='chemistry-experiment'>化学实验模拟代码...</div>";
  entry["type"] = "chemistry";
  entry["creator"] = "admin";
  entry["createdAt"] = now;
  return entry;
}

Json default_assignment_template(const std::string& now) {
  Json entry = Json::object();
  entry["id"] = "math_homework";
  entry["name"] = "数学作业模板";
  entry["description"] = "包含选择题、填空题和计算题的数学作业";
  entry["content"] =
      join_lines({"请根据以下要求生成数学作业：", "1. 包含5道选择题", "2. 包含5道填空题",
                  "3. 包含3道计算题", "4. 难度适中，适合初中学生"});
  entry["subject"] = "数学";
  entry["difficulty"] = "中等";
  entry["questionTypes"] = Json::array({"choice", "fill", "text"});
  entry["estimatedTime"] = 60;
  entry["creator"] = "admin";
  entry["createdAt"] = now;
  entry["updatedAt"] = now;
  return entry;
}

Json default_page_template() {
  Json entry = Json::object();
  entry["id"] = "regular_001";
  entry["name"] = "单选题练习";
  entry["subject"] = "通用";
  entry["difficulty"] = "简单";
  entry["description"] = "包含5道单选题，自动评分。";
  entry["content"] =
      "生成一个单选题练习页面，包含5道题目（内容可自定，例如数学、语文等）。每道题提供四个选项，"
      "学生点击选择答案。全部答完后点击“提交”按钮，页面会自动计算并显示得分。适合课堂快速测验。";
  entry["category"] = "regular";
  return entry;
}

// Counts the entries of an array or the members of an object; any other value, null included,
// counts as 0.
std::size_t entry_count(const Json& collection) {
  return collection.is_array() || collection.is_object() ? collection.size() : 0;
}

// The shared folder is made when missing, so a deleted folder never blocks a write.
void write_collection_file(const fs::path& path, const Json& content) {
  fs::create_directories(path.parent_path());
  common::write_json_file(path, content);
}

void keep_copy_of_damaged_collection(const fs::path& path) {
  try {
    // A failed copy is only logged: the load still falls back to the default and the caller is not
    // told.
    const fs::path backup = common::keep_damaged_copy(path);
    common::log_line("📁 已备份损坏文件至: " + backup.string());
  } catch (const std::exception& backup_error) {
    common::log_line(std::string("❌ 备份失败: ") + backup_error.what());
  }
}

// Requires data_lock. A missing file is created with the default; an unreadable one is kept as
// a dated copy and noted, so a later save does not replace it with the same default.
Json load_collection(const SharedCollection& collection, const Json& fallback) {
  const fs::path path = get_shared_data_file(collection.file_stem);
  std::error_code exists_error;
  // Only a definite "missing" creates the file. When the existence check itself fails, the error
  // is ignored and the read below is tried, so an inaccessible file takes the damaged path.
  if (!fs::exists(path, exists_error) && !exists_error) {
    try {
      // A failure to create the file is logged and the default is still used. The collection is
      // not marked damaged, so the next save writes it normally.
      write_collection_file(path, fallback);
    } catch (const std::exception& error) {
      common::log_line(std::string("❌ 加载共享数据失败: ") + error.what());
    }
    return fallback;
  }
  try {
    return common::read_json_file(path);
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ 加载共享数据失败: ") + error.what());
    keep_copy_of_damaged_collection(path);
    // Noting the exact fallback lets keeps_damaged_file skip this file on save for as long as the
    // collection is unchanged.
    shared_cache().damaged_fallbacks[collection.key] = fallback;
    return fallback;
  }
}

// Requires data_lock.
Json& load_shared_locked() {
  auto& state = shared_cache();
  if (state.data) {
    return *state.data;
  }
  // One defaults object is built per load, so each fallback stored in damaged_fallbacks equals the
  // cached collection exactly, timestamps included.
  const Json defaults = get_empty_shared_data();
  Json shared = Json::object();
  for (const auto& collection : kCollections) {
    shared[collection.key] = load_collection(collection, defaults[collection.key]);
  }
  // Set only after all four collections are handled, so a throw before this point leaves the cache
  // unset and the next call loads again.
  state.data = std::move(shared);
  common::log_line("✅ 共享数据已加载到内存，包含 pageTemplates: " +
                   std::to_string(entry_count((*state.data)["pageTemplates"])) + " 个");
  return *state.data;
}

// True when the collection's file was found damaged and the new content is still the default
// it fell back to: writing it would destroy the damaged file's data for nothing.
bool keeps_damaged_file(const SharedCollection& collection, const Json& content) {
  const auto& fallbacks = shared_cache().damaged_fallbacks;
  auto found = fallbacks.find(collection.key);
  // Uses JSON equality: a change to any field of the collection makes this false, and the file is
  // then written.
  return found != fallbacks.end() && found->second == content;
}

// Requires data_lock.
bool write_shared_files_locked(const Json& shared_data) {
  try {
    for (const auto& collection : kCollections) {
      // A missing collection stops the whole write with false, and the collections before it in
      // kCollections order are already on disk.
      if (!shared_data.is_object() || !shared_data.contains(collection.key)) {
        throw std::runtime_error(std::string("缺少共享数据集合 ") + collection.key);
      }
      const Json& content = shared_data[collection.key];
      const fs::path path = get_shared_data_file(collection.file_stem);
      if (keeps_damaged_file(collection, content)) {
        common::log_line(
            "⚠️ "
            "共享数据文件无法解析且内容未被修改，保留原文件不覆盖: " +
            path.string());
        continue;
      }
      write_collection_file(path, content);
      // Once a collection is written, its damaged note is dropped, so later saves write it as
      // well.
      shared_cache().damaged_fallbacks.erase(collection.key);
    }
    common::log_line("💾 共享数据已成功保存到磁盘");
    return true;
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ 保存共享数据到磁盘失败: ") + error.what());
    return false;
  }
}

}  // namespace

Json get_empty_shared_data() {
  const std::string now = common::iso_timestamp_now();
  Json shared = Json::object();
  shared["promptTemplates"] = Json::array({default_prompt_template(now)});
  shared["interactiveTemplates"] = Json::array({default_interactive_template(now)});
  shared["assignmentTemplates"] = Json::array({default_assignment_template(now)});
  shared["pageTemplates"] = Json::array({default_page_template()});
  return shared;
}

void load_shared_data_to_memory() {
  std::lock_guard lock(data_lock());
  load_shared_locked();
}

Json get_shared_data() {
  std::lock_guard lock(data_lock());
  // Returns by value, so the caller gets a copy and changes to it never reach the cache.
  return load_shared_locked();
}

void update_shared_data(Json new_shared_data) {
  std::lock_guard lock(data_lock());
  auto& state = shared_cache();
  // The cache takes the new data before the write, so it stays replaced even when the write fails.
  state.data = std::move(new_shared_data);
  write_shared_files_locked(*state.data);
}

bool change_shared_data(const std::function<bool(Json&)>& change) {
  std::lock_guard lock(data_lock());
  // Works on a copy, so a change that gives false or throws leaves the cached data untouched.
  Json changed = load_shared_locked();
  if (!change(changed)) {
    return false;
  }
  shared_cache().data = std::move(changed);
  write_shared_files_locked(*shared_cache().data);
  return true;
}

bool save_shared_data_to_disk(const Json& shared_data) {
  std::lock_guard lock(data_lock());
  // Writes the given data without touching the cache; the damaged notes still apply, and each
  // collection that is written loses its note.
  return write_shared_files_locked(shared_data);
}

void clear_shared_data_cache() {
  std::lock_guard lock(data_lock());
  // With the damaged notes dropped too, a later save overwrites a file that an earlier load found
  // damaged, unless a new load notes it again.
  shared_cache().data.reset();
  shared_cache().damaged_fallbacks.clear();
}

}  // namespace data_manager
