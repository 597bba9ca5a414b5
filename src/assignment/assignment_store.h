#pragma once
// A teacher's assignments, kept in the teacher data cache (written to disk by the auto-save
// worker). Every change is one read-change-replace of the teacher's data under the assignment
// mutex, so that two changes at the same moment both take effect.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/json_file.h"

namespace assignment {

using common::Json;

// How a change ended: made, refused for the body (400) or for an unknown id (404).
enum class Outcome { done, bad_request, not_found };

struct AssignmentResult {
  Outcome outcome = Outcome::done;
  std::string message;
  Json assignment;  // the new or changed record when done
};

// The one mutex that serialises the read-change-replace sequences of all assignment changes.
std::mutex& assignment_mutex();

// The teacher's assignments in stored order (a copy).
Json list_assignments(std::string_view teacher);

// The first assignment with this id, or nothing.
std::optional<Json> find_assignment(std::string_view teacher, std::string_view id);

// Appends a new assignment built from the body (an object). Refuses a missing or empty
// `title` or `classNames`, a field of the wrong JSON type and an id the teacher already uses.
AssignmentResult create_assignment(std::string_view teacher, const Json& body);

// Changes the first assignment with this id by the fields the body (an object) holds.
AssignmentResult update_assignment(std::string_view teacher, std::string_view id, const Json& body);

// Removes every assignment with this id; the assignment's file folder is left alone.
AssignmentResult delete_assignment(std::string_view teacher, std::string_view id);

}  // namespace assignment
