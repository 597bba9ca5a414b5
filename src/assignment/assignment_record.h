#pragma once
// The assignment record: its fields, their defaults at creation and the changes an update may
// make. Pure functions over JSON; the teacher's list is kept by assignment_store.

#include <optional>
#include <string>

#include "common/json_file.h"

namespace assignment {

using common::Json;

// True for a value that counts as not given: null, false, 0, an empty text, list or object.
bool is_empty_value(const Json& value);

// The first of `title` and `classNames` that the body lacks or holds empty, or nothing.
std::optional<std::string> missing_required_field(const Json& body);

// The first changeable field the body holds with a JSON type the record cannot take (the texts
// must be texts, the switches booleans, `classNames` and `questions` lists; null passes), or
// nothing.
std::optional<std::string> mistyped_field(const Json& body);

// True when the body's `id` can name a new assignment: missing, empty, or a text.
bool has_usable_id(const Json& body);

// "assignment_" followed by the first 10 lower-case hexadecimal digits of a random UUID.
std::string new_assignment_id();

// The id a new assignment takes: the body's `id` when given and not empty, else a new one.
std::string assignment_id_for(const Json& body);

// A new record in stored field order, with the body's values or the defaults; both time stamps
// are now.
Json build_assignment(const Json& body, const std::string& id, const std::string& teacher);

// Copies each changeable field the body holds into the record, whatever its value, and sets
// `updatedAt` to now. `id`, `createdBy` and `createdAt` never change.
void apply_assignment_changes(Json& record, const Json& body);

}  // namespace assignment
