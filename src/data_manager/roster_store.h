#pragma once
// The school roster inside the account store: the `classes` and `students` lists. Every operation
// reads accounts.json afresh; each change is one load-change-save under accounts_lock. Teachers
// are linked to classes only through their display names (`headTeacher`, `subjectTeachers`).
// Ids and class names are compared by JSON value equality: a number never equals a text.

#include <string>
#include <string_view>
#include <vector>

#include "common/json_file.h"

namespace data_manager {

using common::Json;

// The outcome of a roster change: whether it worked and the Chinese message to pass on.
// `invalid_input` marks a body refused before anything was read or written (a wrong JSON type).
struct RosterResult {
  bool ok = false;
  std::string message;
  bool invalid_input = false;
};

// The text split at "," into trimmed, non-empty entries.
std::vector<std::string> split_teacher_names(std::string_view text);

// A stored `subjectTeachers` value as a list: one text is split, a list is kept, anything else
// (missing included) gives an empty list.
Json subject_teachers_as_list(const Json& value);

// A copy of a class record completed for answers: `subjectTeachers` as a list and `headTeacher`
// "未设置" when the record has none.
Json class_with_details(const Json& record);

// A copy of a record without `password` and `password_hash`, for answers.
Json without_password_fields(const Json& record);

// True when the body is an object whose `name` is a non-empty text.
bool has_class_name(const Json& body);

// True when the body is an object whose `id` is present, not null and not an empty text.
bool has_student_id(const Json& body);

// Copies of all class records, each completed by class_with_details. Throws when the store
// cannot be loaded.
Json get_all_classes_with_details();

// The class records that the teacher with this user name teaches (head teacher or subject
// teacher, by display name), in stored order. Throws when the store cannot be loaded.
Json get_classes_for_teacher(std::string_view username);

// Appends a class; `headTeacher` and `subjectTeachers` (a list or one text of user names joined
// by ",") are stored as display names, and `id`, `createdAt` and `studentCount` are dropped.
// Refuses a body without a name text, an existing name and teacher fields of the wrong type.
RosterResult add_class(Json body);

// Replaces the class named `name` by the body, which keeps that name. A body without
// `subjectTeachers` clears them; one without `headTeacher` keeps the stored head teacher.
RosterResult update_class(std::string_view name, Json body);

// Removes every class with this name; students keep their class name.
RosterResult delete_class(const Json& name);

// Every student record as stored. Throws when the store cannot be loaded.
Json get_all_students();

// The students whose `class` is the name of a class the teacher teaches. Throws as above.
Json get_students_by_teacher(std::string_view username);

// Appends a student: `name` defaults to "学生<id>", `class` to "未分配班级", and the body's
// `password` (else DEFAULT_STUDENT_PASSWORD) is stored only as a hash. Refuses an existing id,
// and a body that needs the default password when none is configured.
RosterResult add_student(Json body);

// Adds or replaces (whole) each entry that has an id, with the defaults of add_student; entries
// without an id are skipped. One load and one save: on any refusal nothing is written.
RosterResult batch_update_students(const Json& students);

// Removes every student with this id.
RosterResult delete_student(const Json& id);

}  // namespace data_manager
