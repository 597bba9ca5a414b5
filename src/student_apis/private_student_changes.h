#pragma once
// The changes the teacher's routes make to a loaded list of private students, each giving the
// answer and whether the list is to be saved. They run inside change_private_students, under the
// file's lock; ids in bodies are compared by JSON value equality, ids from paths are texts.

#include <optional>
#include <string>
#include <vector>

#include "common/json_file.h"
#include "student_apis/private_student_store.h"

namespace student_apis {

using common::Json;

// Appends the built record; 400 "学号已存在" when its id is taken. Answers `student` without
// password fields.
StudentChange add_student(Json& students, Json record);

// One item of a batch addition, checked and built before the file is read: either an error
// object {id, reason} or a record to add.
struct BatchItem {
  Json error;  // null when the item is acceptable
  Json record;
};

// Appends each acceptable item whose id is neither in the file nor taken by an earlier item,
// collecting an error {id, reason "学号已存在"} for the others. Nothing added: 200, `success`
// false, "没有可添加的学生", nothing saved. Answers `errors` in item order.
StudentChange add_students(Json& students, std::vector<BatchItem> items);

// The keys of an update body that were present (as texts).
struct StudentUpdate {
  std::optional<std::string> name;
  std::optional<std::string> password;  // applied only when not empty
  std::optional<std::string> class_name;
};

// Changes the first record whose id is the text `id`; 404 "学生不存在" when there is none.
StudentChange update_student(Json& students, const std::string& id, const StudentUpdate& update);

// Removes every record whose id is the text `id`; 404 "学生不存在" when none goes.
StudentChange delete_student(Json& students, const std::string& id);

// Removes every record whose id is among `ids` (a list); 404 "没有找到匹配的学生" when none.
StudentChange delete_students(Json& students, const Json& ids);

// Sets `password` on every record whose id is among `ids` (a list); 404 "没有找到匹配的学生"
// when none (an empty list included).
StudentChange reset_passwords(Json& students, const Json& ids, const std::string& password);

}  // namespace student_apis
