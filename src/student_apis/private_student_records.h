#pragma once
// Private student records: {id, name, password_hash, class}, the id compared by JSON value
// equality (a number never equals a text). Answers never carry `password` or `password_hash`.

#include <optional>
#include <string>

#include "common/json_file.h"

namespace student_apis {

using common::Json;

// DEFAULT_STUDENT_PASSWORD, or nothing when it is unset or empty: there is no built-in one.
std::optional<std::string> default_student_password();

// The id as text: a text as it is, any other value in its JSON form ("学生" + this names a
// student added without a name).
std::string id_text(const Json& id);

// A new record {id, name, password_hash, class}; the password is stored only as a salted hash,
// which is slow on purpose, so callers build records before taking the file's lock.
Json new_student_record(const Json& id, const std::string& name, const std::string& password,
                        const std::string& class_name);

// The record's `id` equals the value (false for a record that is not an object or has none).
bool has_id(const Json& record, const Json& id);

// The records as answers show them: every key but `password` and `password_hash`.
Json public_students(const Json& students);

}  // namespace student_apis
