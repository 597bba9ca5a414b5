#pragma once
// A teacher's private students: the JSON list in templates/<teacher>/student.json. Every change
// is one load-change-save under the lock of that teacher's file, so that concurrent changes
// never interleave. A file that does not parse (or holds no list) reads as empty and is never
// overwritten: changes are refused until it is repaired or removed.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/json_file.h"

namespace student_apis {

using common::Json;

// The outcome of one change (or refusal) of a teacher's private students, as a route answers it:
// status, `success`, `message` and further answer keys in order.
struct StudentChange {
  int status = 200;
  bool success = true;
  std::string message;
  Json extra = Json::object();
  bool save = false;  // the edited list is to be written
};

// templates/<teacher>/student.json. Throws std::invalid_argument for a name that cannot be a
// site folder.
std::filesystem::path private_students_file(std::string_view teacher);

// The teacher's records in file order: empty when the file is missing, unreadable, not JSON
// (logging "❌ 加载私有学生失败: {e}") or not a list.
Json load_private_students(std::string_view teacher);

using StudentEdit = std::function<StudentChange(Json& students)>;

// Loads the list, runs the edit on it and, when the edit asks, writes the list whole (making
// the site folder when missing); all under the file's lock. A failed write, or one that would
// replace a damaged file (a hidden dated copy of which is then kept beside it), turns the
// outcome into 500 "保存失败" after logging "❌ 保存私有学生失败: {e}".
StudentChange change_private_students(std::string_view teacher, const StudentEdit& edit);

}  // namespace student_apis
