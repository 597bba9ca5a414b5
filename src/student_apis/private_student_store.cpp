#include "student_apis/private_student_store.h"

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "common/logging.h"
#include "common/text.h"
#include "common/time_stamps.h"
#include "data_manager/storage_paths.h"

namespace student_apis {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "student.json";
// Copies of a damaged file start with "." so the published-page route never serves them: the
// file holds password hashes (or legacy clear-text passwords).
constexpr const char* kDamagedCopyPrefix = ".student.json.corrupted.";

// One lock per private-students file, made on first use and kept for the process's life.
std::mutex& file_lock(const fs::path& file) {
  static std::mutex registry_mutex;
  static std::map<std::string, std::unique_ptr<std::mutex>> locks;
  std::lock_guard guard(registry_mutex);
  std::unique_ptr<std::mutex>& slot = locks[file.string()];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

// What the file held: the list, or the reason it could not be taken as one.
struct StoredList {
  Json students = Json::array();
  bool damaged = false;
  std::string problem;
};

// A parse error's text without the fragment of the file it quotes, which may be part of a
// password.
std::string parse_problem(const std::exception& error) {
  if (const auto* parse_error = dynamic_cast<const Json::parse_error*>(&error)) {
    return "JSON 解析失败（第 " + std::to_string(parse_error->byte) + " 字节）";
  }
  return error.what();
}

StoredList read_stored(const fs::path& file) {
  StoredList stored;
  std::error_code error;
  if (!fs::exists(fs::symlink_status(file, error))) return stored;
  try {
    Json content = common::read_json_file(file);
    if (content.is_array()) {
      stored.students = std::move(content);
      return stored;
    }
    stored.problem = "内容不是学生列表";
  } catch (const std::exception& failure) {
    stored.problem = parse_problem(failure);
  }
  stored.damaged = true;
  common::log_line("❌ 加载私有学生失败: " + stored.problem);
  return stored;
}

std::string file_content(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream content;
  content << stream.rdbuf();
  return content.str();
}

// The name of a hidden dated copy of the damaged file, made unless an identical one exists.
std::string keep_hidden_copy(const fs::path& file) {
  const std::string content = file_content(file);
  for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (common::starts_with(name, kDamagedCopyPrefix) && file_content(entry.path()) == content) {
      return name;
    }
  }
  const fs::path copy = file.parent_path() / (kDamagedCopyPrefix + common::compact_stamp_now());
  fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
  return copy.filename().string();
}

void report_damaged(const fs::path& file, const std::string& problem) {
  std::string kept;
  try {
    kept = "已保留副本 " + keep_hidden_copy(file);
  } catch (const std::exception& error) {
    kept = std::string("副本保存失败: ") + error.what();
  }
  common::log_line("❌ 保存私有学生失败: " + file.string() + " 已损坏（" + problem + "），" + kept +
                   "；修复或删除该文件之前不会覆盖它");
}

bool write_list(const fs::path& file, const Json& students) {
  try {
    fs::create_directories(file.parent_path());
    common::write_json_file(file, students);
    return true;
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ 保存私有学生失败: ") + error.what());
    return false;
  }
}

StudentChange save_failed() {
  StudentChange change;
  change.status = 500;
  change.success = false;
  change.message = "保存失败";
  return change;
}

}  // namespace

fs::path private_students_file(std::string_view teacher) {
  return data_manager::teacher_site_folder(teacher) / kFileName;
}

Json load_private_students(std::string_view teacher) {
  const fs::path file = private_students_file(teacher);
  std::lock_guard lock(file_lock(file));
  return read_stored(file).students;
}

StudentChange change_private_students(std::string_view teacher, const StudentEdit& edit) {
  const fs::path file = private_students_file(teacher);
  std::lock_guard lock(file_lock(file));
  StoredList stored = read_stored(file);
  StudentChange change = edit(stored.students);
  if (!change.save) return change;
  if (stored.damaged) {
    report_damaged(file, stored.problem);
    return save_failed();
  }
  if (!write_list(file, stored.students)) return save_failed();
  return change;
}

}  // namespace student_apis
