/*
 * Applies one teacher action to the loaded student array and reports what to answer. It also says
 * whether the array must be written back. Refusals leave `save` unset, so the caller writes
 * nothing. `saved` marks the change for writing. Body-supplied id lists are matched through
 * std::set<Json>, so each stored record is looked up instead of scanned against the whole list.
 * Single-id operations from paths compare a text key with has_id. A stored numeric id therefore
 * never matches a path value.
 */
#include "student_apis/private_student_changes.h"

#include <set>

#include "common/passwords.h"
#include "data_manager/roster_store.h"
#include "student_apis/private_student_records.h"

namespace student_apis {

namespace {

// Leaves `save` and `extra` at their StudentChange defaults, so a refusal never triggers a write.
StudentChange refusal(int status, const std::string& message) {
  StudentChange change;
  change.status = status;
  change.success = false;
  change.message = message;
  return change;
}

// Status and success keep their StudentChange defaults; only the message and the save flag are
// set.
StudentChange saved(const std::string& message) {
  StudentChange change;
  change.message = message;
  change.save = true;
  return change;
}

// The ids of a list as a set: JSON ordering keeps 1 and 1.0 together, as equality does, and
// never a number with a text.
std::set<Json> id_set(const Json& ids) { return std::set<Json>(ids.begin(), ids.end()); }

bool id_among(const Json& record, const std::set<Json>& ids) {
  if (!record.is_object()) return false;
  auto found = record.find("id");
  return found != record.end() && ids.count(*found) > 0;
}

// Records without an object shape or without `id` contribute nothing and so never block an
// addition.
std::set<Json> stored_ids(const Json& students) {
  std::set<Json> ids;
  for (const Json& record : students) {
    if (record.is_object() && record.contains("id")) ids.insert(record["id"]);
  }
  return ids;
}

// Keeps the records the predicate spares; gives how many went.
template <class Predicate>
std::size_t remove_where(Json& students, Predicate doomed) {
  // Rebuilds the array instead of erasing in place, so iteration is never invalidated and order is
  // kept.
  Json kept = Json::array();
  std::size_t removed = 0;
  for (Json& record : students) {
    if (doomed(record)) {
      ++removed;
    } else {
      kept.push_back(std::move(record));
    }
  }
  students = std::move(kept);
  return removed;
}

}  // namespace

StudentChange add_student(Json& students, Json record) {
  for (const Json& stored : students) {
    // Linear check by JSON equality: a stored 5 blocks a new 5 but not "5".
    if (has_id(stored, record["id"])) return refusal(400, "学号已存在");
  }
  StudentChange change = saved("添加成功");
  // Taken before the move below, which empties `record`.
  change.extra["student"] = data_manager::without_password_fields(record);
  students.push_back(std::move(record));
  return change;
}

StudentChange add_students(Json& students, std::vector<BatchItem> items) {
  std::set<Json> known = stored_ids(students);
  Json errors = Json::array();
  int added = 0;
  for (BatchItem& item : items) {
    if (!item.error.is_null()) {
      errors.push_back(std::move(item.error));
      continue;
    }
    const Json id = item.record["id"];
    // `known` grows as items are accepted. With file ids {1} and items 1, 2, 2, only the first 2
    // is added and errors list 1 and the second 2.
    if (!known.insert(id).second) {
      errors.push_back(Json{{"id", id}, {"reason", "学号已存在"}});
      continue;
    }
    students.push_back(std::move(item.record));
    ++added;
  }
  // The refusal still answers 200 with `errors`, and since `save` stays unset the file is
  // untouched.
  StudentChange change = added > 0 ? saved("成功添加 " + std::to_string(added) + " 名学生")
                                   : refusal(200, "没有可添加的学生");
  change.extra["errors"] = std::move(errors);
  return change;
}

StudentChange update_student(Json& students, const std::string& id, const StudentUpdate& update) {
  // A text key: a record stored with numeric id 7 is not found by path "7".
  const Json key(id);
  for (Json& record : students) {
    if (!has_id(record, key)) continue;
    if (update.name) record["name"] = *update.name;
    // An empty password text leaves the stored hash unchanged.
    if (update.password && !update.password->empty())
      common::set_password(record, *update.password);
    if (update.class_name) record["class"] = *update.class_name;
    // Stops at the first match, so later duplicates of the id keep their old values.
    return saved("更新成功");
  }
  return refusal(404, "学生不存在");
}

StudentChange delete_student(Json& students, const std::string& id) {
  const Json key(id);
  // Unlike update, every record with the id goes, duplicates included.
  const std::size_t removed =
      remove_where(students, [&](const Json& record) { return has_id(record, key); });
  return removed > 0 ? saved("删除成功") : refusal(404, "学生不存在");
}

StudentChange delete_students(Json& students, const Json& ids) {
  const std::set<Json> doomed_ids = id_set(ids);
  const std::size_t removed =
      remove_where(students, [&](const Json& record) { return id_among(record, doomed_ids); });
  if (removed == 0) return refusal(404, "没有找到匹配的学生");
  return saved("成功删除 " + std::to_string(removed) + " 名学生");
}

StudentChange reset_passwords(Json& students, const Json& ids, const std::string& password) {
  // An empty list gives an empty set, so nothing matches and the 404 follows.
  const std::set<Json> chosen = id_set(ids);
  int updated = 0;
  for (Json& record : students) {
    if (!id_among(record, chosen)) continue;
    common::set_password(record, password);
    ++updated;
  }
  if (updated == 0) return refusal(404, "没有找到匹配的学生");
  return saved("成功重置 " + std::to_string(updated) + " 名学生密码");
}

}  // namespace student_apis
