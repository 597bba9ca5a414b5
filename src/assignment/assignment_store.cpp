/*
 * Keeps each teacher's assignments as a list inside the teacher data cache. Each change takes
 * assignment_mutex, reads a copy of the teacher's data, edits the list and writes the whole data
 * back with update_teacher_data, so two changes at once do not overwrite each other. Reads take no
 * lock and return copies.
 */
#include "assignment/assignment_store.h"

#include "assignment/assignment_record.h"
#include "data_manager/teacher_data_cache.h"

namespace assignment {
namespace {

constexpr const char* kNotFound = "作业不存在";

// The data's `assignments` list, made an empty list when a hand-edited file held something else.
Json& assignments_of(Json& data) {
  Json& list = data["assignments"];
  // The repair happens only in this copy, and it is stored only when a change writes the data
  // back.
  if (!list.is_array()) {
    list = Json::array();
  }
  return list;
}

bool has_id(const Json& record, const Json& id) {
  // Non-object entries are skipped. The id is compared as JSON, so the text "5" does not match the
  // number 5.
  if (!record.is_object()) {
    return false;
  }
  auto found = record.find("id");
  return found != record.end() && *found == id;
}

Json* find_in(Json& list, const Json& id) {
  for (Json& record : list) {
    if (has_id(record, id)) {
      return &record;
    }
  }
  return nullptr;
}

AssignmentResult refused(Outcome outcome, std::string message) {
  return {outcome, std::move(message), Json()};
}

}  // namespace

std::mutex& assignment_mutex() {
  static auto* mutex = new std::mutex();  // never destroyed: threads may outlive exit
  return *mutex;
}

Json list_assignments(std::string_view teacher) {
  // A read without the lock sees the data as of the last completed change.
  Json data = data_manager::get_teacher_data(teacher);
  return assignments_of(data);
}

std::optional<Json> find_assignment(std::string_view teacher, std::string_view id) {
  Json data = data_manager::get_teacher_data(teacher);
  if (Json* record = find_in(assignments_of(data), Json(std::string(id)))) {
    return *record;
  }
  return std::nullopt;
}

AssignmentResult create_assignment(std::string_view teacher, const Json& body) {
  // Validation and building run before the lock, so the time stamps come from before any wait for
  // the lock.
  if (auto field = missing_required_field(body)) {
    return refused(Outcome::bad_request, "缺少字段 " + *field);
  }
  if (!has_usable_id(body)) {
    return refused(Outcome::bad_request, "字段 id 类型错误");
  }
  if (auto field = mistyped_field(body)) {
    return refused(Outcome::bad_request, "字段 " + *field + " 类型错误");
  }
  const std::string id = assignment_id_for(body);
  Json record = build_assignment(body, id, std::string(teacher));
  std::lock_guard lock(assignment_mutex());
  Json data = data_manager::get_teacher_data(teacher);
  Json& list = assignments_of(data);
  // The duplicate check happens under the lock, so of two creates with the same id the second is
  // refused.
  if (find_in(list, Json(id)) != nullptr) {
    return refused(Outcome::bad_request, "作业ID已存在");
  }
  list.push_back(record);
  data_manager::update_teacher_data(teacher, std::move(data));
  return {Outcome::done, "作业创建成功", std::move(record)};
}

AssignmentResult update_assignment(std::string_view teacher, std::string_view id,
                                   const Json& body) {
  std::lock_guard lock(assignment_mutex());
  Json data = data_manager::get_teacher_data(teacher);
  // The pointer points into `data` and stays valid because the list is not changed before it is
  // used.
  Json* record = find_in(assignments_of(data), Json(std::string(id)));
  if (record == nullptr) {
    return refused(Outcome::not_found, kNotFound);
  }
  // The lookup comes first, so an unknown id gives 404 even when the body is mistyped.
  if (auto field = mistyped_field(body)) {
    return refused(Outcome::bad_request, "字段 " + *field + " 类型错误");
  }
  apply_assignment_changes(*record, body);
  // Copied before `data` is moved into the cache, because `record` points into `data`.
  Json changed = *record;
  data_manager::update_teacher_data(teacher, std::move(data));
  return {Outcome::done, "作业更新成功", std::move(changed)};
}

AssignmentResult delete_assignment(std::string_view teacher, std::string_view id) {
  std::lock_guard lock(assignment_mutex());
  Json data = data_manager::get_teacher_data(teacher);
  Json& list = assignments_of(data);
  const Json wanted(std::string{id});
  Json kept = Json::array();
  // Every record with a matching id is dropped, not only the first; the others keep their order.
  for (Json& record : list) {
    if (!has_id(record, wanted)) {
      kept.push_back(std::move(record));
    }
  }
  // No record removed means 404, and nothing is written.
  if (kept.size() == list.size()) {
    return refused(Outcome::not_found, kNotFound);
  }
  list = std::move(kept);
  data_manager::update_teacher_data(teacher, std::move(data));
  return {Outcome::done, "作业删除成功", Json()};
}

}  // namespace assignment
