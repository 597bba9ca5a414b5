/*
 * Manages classes and students inside the account store. Every change takes accounts_lock, loads
 * the whole store, edits its `classes` or `students` list and saves it, reporting the outcome as a
 * RosterResult. Class teacher fields arrive as user names and are stored as the teachers' display
 * names. `subjectTeachers` may arrive as a list or as a comma-separated text. Student passwords
 * are stored through set_password, hashed before the lock is taken, with DEFAULT_STUDENT_PASSWORD
 * for entries that give none.
 */
#include "data_manager/roster_store.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "common/passwords.h"
#include "common/settings.h"
#include "common/text.h"
#include "data_manager/account_store.h"

namespace data_manager {
namespace {

constexpr const char* kUnassignedClass = "未分配班级";
constexpr const char* kNoHeadTeacher = "未设置";
constexpr const char* kSaveFailed = "保存账号数据失败";
constexpr const char* kNoDefaultPassword =
    "未设置默认学生密码 DEFAULT_STUDENT_PASSWORD，请为学生提供密码";

// done and refused differ only in success. invalid also sets the third field, marking input of the
// wrong type rather than input that conflicts with the store.
RosterResult done(const char* message) { return {true, message, false}; }
RosterResult refused(std::string message) { return {false, std::move(message), false}; }
RosterResult invalid(std::string message) { return {false, std::move(message), true}; }

// The store's list under `key`, made an empty list when missing or malformed.
Json& list_of(Json& accounts, const char* key) {
  Json& list = accounts[key];
  if (!list.is_array()) {
    list = Json::array();
  }
  return list;
}

// A field of a record that may not be an object (hand-edited stores hold anything).
const Json* field_of(const Json& record, const char* key) {
  // A non-object record gives null, so lookups and comparisons on hand-edited stores skip it
  // instead of throwing.
  if (!record.is_object()) {
    return nullptr;
  }
  auto found = record.find(key);
  return found == record.end() ? nullptr : &*found;
}

bool field_equals(const Json& record, const char* key, const Json& value) {
  const Json* field = field_of(record, key);
  // Equality is typed: an id of 7 does not equal an id of "7".
  return field != nullptr && *field == value;
}

// The display name of a user name, looked up in an already loaded store: the record's `name`,
// else the user name, else (no such teacher) the text itself.
std::string display_name_in(Json& accounts, const std::string& username) {
  // For example, user name "t1" whose record has name "Teacher One" gives "Teacher One". An
  // unknown "t2" gives "t2", as does a record whose name is not a text.
  const Json* record = find_teacher(accounts, username);
  const Json* name = record == nullptr ? nullptr : field_of(*record, "name");
  return name != nullptr && name->is_string() ? name->get<std::string>() : username;
}

bool teaches(const Json& class_record, const Json& display_name) {
  // Stored classes hold display names, so the teacher is matched by display name. Splitting a text
  // `subjectTeachers` lets stores holding comma-separated text match too.
  if (field_equals(class_record, "headTeacher", display_name)) {
    return true;
  }
  const Json* subject_teachers = field_of(class_record, "subjectTeachers");
  if (subject_teachers == nullptr) {
    return false;
  }
  const Json list = subject_teachers_as_list(*subject_teachers);
  return std::find(list.begin(), list.end(), display_name) != list.end();
}

Json classes_taught(Json& accounts, std::string_view username) {
  const Json display_name = display_name_in(accounts, std::string(username));
  Json taught = Json::array();
  for (const Json& record : list_of(accounts, "classes")) {
    if (teaches(record, display_name)) {
      taught.push_back(record);
    }
  }
  return taught;
}

// Why the teacher fields of a class body cannot be stored, or nothing when they can.
std::optional<std::string> class_teachers_problem(const Json& body) {
  const Json* head = field_of(body, "headTeacher");
  // A text or null head teacher is accepted. Any other type, such as a number, is invalid.
  if (head != nullptr && !head->is_string() && !head->is_null()) {
    return "无效的班级数据: headTeacher 应为文本";
  }
  const Json* subjects = field_of(body, "subjectTeachers");
  // A missing, null or text value needs no check here, because a text is split into names later.
  if (subjects == nullptr || subjects->is_null() || subjects->is_string()) {
    return std::nullopt;
  }
  const bool list_of_texts =
      subjects->is_array() && std::all_of(subjects->begin(), subjects->end(),
                                          [](const Json& entry) { return entry.is_string(); });
  if (!list_of_texts) {
    return "无效的班级数据: subjectTeachers 应为文本列表或以逗号分隔的文本";
  }
  return std::nullopt;
}

// `subjectTeachers` as a list of display names: one text is split first; empty entries are
// dropped. A missing or null value gives an empty list.
Json subject_teacher_display_names(Json& accounts, const Json& value) {
  Json names = Json::array();
  for (const Json& entry : subject_teachers_as_list(value)) {
    // Callers have checked with class_teachers_problem that a list holds only texts, and split
    // pieces are texts, so get cannot throw here.
    const std::string user_name = entry.get<std::string>();
    if (!user_name.empty()) {
      names.push_back(display_name_in(accounts, user_name));
    }
  }
  return names;
}

// The head teacher as a display name; an empty or null value stays an empty text.
Json head_teacher_display_name(Json& accounts, const Json& value) {
  // A missing, null, non-text or empty value becomes "" without a lookup.
  if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
    return "";
  }
  return display_name_in(accounts, value.get<std::string>());
}

// The first match wins. The pointer is into the list and stays valid only until the list changes.
Json* find_by(Json& list, const char* key, const Json& value) {
  for (Json& record : list) {
    if (field_equals(record, key, value)) {
      return &record;
    }
  }
  return nullptr;
}

// Removes every record whose field equals the value; gives how many went.
std::size_t remove_by(Json& list, const char* key, const Json& value) {
  const std::size_t before = list.size();
  // Kept records are moved into a new list that replaces the old one. With three records of which
  // two match, the result is 2.
  Json kept = Json::array();
  for (Json& record : list) {
    if (!field_equals(record, key, value)) {
      kept.push_back(std::move(record));
    }
  }
  list = std::move(kept);
  return before - list.size();
}

RosterResult save_or_fail(const Json& accounts, const char* success_message) {
  return save_accounts(accounts) ? done(success_message) : refused(kSaveFailed);
}

// Why a student entry that has an id cannot be stored, or nothing when it can.
std::optional<std::string> student_entry_problem(const Json& entry) {
  // at throws when there is no id. Callers call this only after has_student_id.
  const Json& id = entry.at("id");
  if (!id.is_string() && !id.is_number()) {
    return "id 应为文本或数字";
  }
  const Json* password = field_of(entry, "password");
  if (password != nullptr && !password->is_string()) {
    return "password 应为文本";
  }
  return std::nullopt;
}

// Only a missing password takes the default. A null or numeric one is refused earlier by
// student_entry_problem.
bool needs_default_password(const Json& entry) { return field_of(entry, "password") == nullptr; }

// DEFAULT_STUDENT_PASSWORD, or nothing when it is unset or empty: there is no built-in one.
std::optional<std::string> default_student_password() {
  auto password = common::setting("DEFAULT_STUDENT_PASSWORD");
  if (password && !password->empty()) {
    return password;
  }
  return std::nullopt;
}

// A numeric id is written as its JSON text, so id 7 gives the default name "学生7".
std::string id_text(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

// The record a student entry becomes: default name and class, the password only as a hash.
// Hashing is slow on purpose, so callers do it before taking accounts_lock.
Json student_record(Json entry, const std::string& default_password) {
  // A given name or class is kept as given, even when empty or not a text.
  if (!entry.contains("name")) {
    entry["name"] = "学生" + id_text(entry["id"]);
  }
  if (!entry.contains("class")) {
    entry["class"] = kUnassignedClass;
  }
  const Json* password = field_of(entry, "password");
  // The default is used only when the entry has no password. Callers refuse such entries when no
  // default is set, so the empty fallback is never hashed.
  const std::string clear_text =
      password != nullptr ? password->get<std::string>() : default_password;
  common::set_password(entry, clear_text);
  return entry;
}

// Students by id, for batches large enough that a scan per entry would cost too much. The first
// record of an id wins, as a scan would find it.
std::map<Json, std::size_t> index_by_id(const Json& students) {
  std::map<Json, std::size_t> index;
  for (std::size_t position = 0; position < students.size(); ++position) {
    if (const Json* id = field_of(students[position], "id")) {
      // emplace keeps the first position of a duplicated id. Keys keep their type, so 7 and "7"
      // index separately.
      index.emplace(*id, position);
    }
  }
  return index;
}

}  // namespace

std::vector<std::string> split_teacher_names(std::string_view text) {
  std::vector<std::string> names;
  // For example, " a, ,b " gives ["a", "b"]: pieces are trimmed and empty ones dropped.
  for (const std::string& piece : common::split(text, ',')) {
    std::string name = common::trim(piece);
    if (!name.empty()) {
      names.push_back(std::move(name));
    }
  }
  return names;
}

Json subject_teachers_as_list(const Json& value) {
  // A list is returned as it is, without checking its entries. Any type other than list or text,
  // null included, gives an empty list.
  if (value.is_array()) {
    return value;
  }
  Json list = Json::array();
  if (value.is_string()) {
    for (std::string& name : split_teacher_names(value.get_ref<const std::string&>())) {
      list.push_back(std::move(name));
    }
  }
  return list;
}

Json class_with_details(const Json& record) {
  Json copy = record;
  // A non-object record is returned unchanged, so the key assignments below are never made on it.
  if (!copy.is_object()) {
    return copy;
  }
  if (!copy.contains("headTeacher")) {
    copy["headTeacher"] = kNoHeadTeacher;
  }
  const Json* subjects = field_of(copy, "subjectTeachers");
  // A missing value becomes an empty list, so every detailed class has `subjectTeachers` as a
  // list.
  copy["subjectTeachers"] = subject_teachers_as_list(subjects ? *subjects : Json());
  return copy;
}

Json without_password_fields(const Json& record) {
  Json copy = record;
  // The erases are guarded because removing a key applies only to objects.
  if (copy.is_object()) {
    copy.erase("password");
    copy.erase("password_hash");
  }
  return copy;
}

bool has_class_name(const Json& body) {
  const Json* name = field_of(body, "name");
  // The name must be a non-empty text; a numeric name is refused.
  return name != nullptr && name->is_string() && !name->get_ref<const std::string&>().empty();
}

bool has_student_id(const Json& body) {
  const Json* id = field_of(body, "id");
  // An id of 0 or false counts as given. null and "" do not.
  return id != nullptr && !id->is_null() &&
         !(id->is_string() && id->get_ref<const std::string&>().empty());
}

Json get_all_classes_with_details() {
  Json accounts = load_accounts();
  Json classes = Json::array();
  for (const Json& record : list_of(accounts, "classes")) {
    classes.push_back(class_with_details(record));
  }
  return classes;
}

Json get_classes_for_teacher(std::string_view username) {
  Json accounts = load_accounts();
  return classes_taught(accounts, username);
}

RosterResult add_class(Json body) {
  // Both checks run before the lock is taken and the store is read.
  if (!has_class_name(body)) {
    return refused("无效的班级数据");
  }
  if (auto problem = class_teachers_problem(body)) {
    return invalid(*problem);
  }
  std::lock_guard lock(accounts_lock());
  Json accounts = load_accounts();
  Json& classes = list_of(accounts, "classes");
  // Names are compared with their type, against each class's stored `name`.
  if (find_by(classes, "name", body["name"]) != nullptr) {
    return refused("班级名称已存在");
  }
  if (!body.contains("subjectTeachers")) {
    body["subjectTeachers"] = Json::array();
  }
  // These fields are removed, so a new class never carries body-given values for them.
  body.erase("id");
  body.erase("createdAt");
  body.erase("studentCount");
  // value gives null for a missing head teacher, which becomes "".
  body["headTeacher"] = head_teacher_display_name(accounts, body.value("headTeacher", Json()));
  body["subjectTeachers"] = subject_teacher_display_names(accounts, body["subjectTeachers"]);
  classes.push_back(std::move(body));
  return save_or_fail(accounts, "班级创建成功");
}

RosterResult update_class(std::string_view name, Json body) {
  if (!body.is_object()) {
    return refused("无效的班级数据");
  }
  if (auto problem = class_teachers_problem(body)) {
    return invalid(*problem);
  }
  std::lock_guard lock(accounts_lock());
  Json accounts = load_accounts();
  // The name from the argument is compared as a text.
  Json* stored = find_by(list_of(accounts, "classes"), "name", Json(std::string(name)));
  if (stored == nullptr) {
    return refused("班级不存在");
  }
  // The name is always the argument's, so an update cannot rename a class. The body replaces the
  // stored record whole, so stored fields the body omits are dropped.
  body["name"] = std::string(name);
  const Json* subjects = field_of(body, "subjectTeachers");
  // A body without `subjectTeachers` stores an empty list, so the class's subject teachers are
  // cleared.
  body["subjectTeachers"] = subject_teacher_display_names(accounts, subjects ? *subjects : Json());
  if (body.contains("headTeacher")) {
    body["headTeacher"] = head_teacher_display_name(accounts, body["headTeacher"]);
  } else if (const Json* stored_head = field_of(*stored, "headTeacher")) {
    body["headTeacher"] = *stored_head;
  }
  *stored = std::move(body);
  return save_or_fail(accounts, "班级信息更新成功");
}

RosterResult delete_class(const Json& name) {
  std::lock_guard lock(accounts_lock());
  Json accounts = load_accounts();
  // The name is compared with its type; when nothing matches, nothing is saved.
  if (remove_by(list_of(accounts, "classes"), "name", name) == 0) {
    return refused("班级不存在");
  }
  return save_or_fail(accounts, "班级删除成功");
}

Json get_all_students() {
  Json accounts = load_accounts();
  // The list is returned as a copy, after the repair list_of makes when it is missing.
  return list_of(accounts, "students");
}

Json get_students_by_teacher(std::string_view username) {
  Json accounts = load_accounts();
  Json class_names = Json::array();
  for (const Json& record : classes_taught(accounts, username)) {
    // Only taught classes that have a `name` field count. Students are matched by their `class`
    // field, with typed comparison.
    if (const Json* name = field_of(record, "name")) {
      class_names.push_back(*name);
    }
  }
  Json students = Json::array();
  for (const Json& student : list_of(accounts, "students")) {
    const Json* class_name = field_of(student, "class");
    if (class_name != nullptr &&
        std::find(class_names.begin(), class_names.end(), *class_name) != class_names.end()) {
      students.push_back(student);
    }
  }
  return students;
}

RosterResult add_student(Json body) {
  if (!has_student_id(body)) {
    return refused("无效的学生数据");
  }
  if (auto problem = student_entry_problem(body)) {
    return invalid("无效的学生数据: " + *problem);
  }
  // The default is read before the lock. Its absence refuses only an entry that has no password.
  const auto default_password = default_student_password();
  if (needs_default_password(body) && !default_password) {
    return refused(kNoDefaultPassword);
  }
  // Hashing happens before the lock, so a slow hash does not hold up other store changes. A
  // duplicate id still costs one hash before it is refused.
  Json record = student_record(std::move(body), default_password.value_or(""));
  std::lock_guard lock(accounts_lock());
  Json accounts = load_accounts();
  Json& students = list_of(accounts, "students");
  if (find_by(students, "id", record["id"]) != nullptr) {
    return refused("学号已存在");
  }
  students.push_back(std::move(record));
  return save_or_fail(accounts, "学生添加成功");
}

RosterResult batch_update_students(const Json& entries) {
  if (!entries.is_array()) {
    return invalid("无效的数据格式");
  }
  bool default_needed = false;
  // Every entry is checked before any hashing, so one bad entry rejects the whole batch and
  // reports its position counting from 1. Entries without an id are skipped silently here and
  // below.
  for (std::size_t position = 0; position < entries.size(); ++position) {
    const Json& entry = entries[position];
    if (!has_student_id(entry)) {
      continue;
    }
    if (auto problem = student_entry_problem(entry)) {
      return invalid("无效的数据格式: 第 " + std::to_string(position + 1) + " 项的 " + *problem);
    }
    default_needed = default_needed || needs_default_password(entry);
  }
  const auto default_password = default_student_password();
  if (default_needed && !default_password) {
    return refused(kNoDefaultPassword);
  }
  std::vector<Json> records;
  for (const Json& entry : entries) {
    if (has_student_id(entry)) {
      records.push_back(student_record(entry, default_password.value_or("")));
    }
  }

  std::lock_guard lock(accounts_lock());
  Json accounts = load_accounts();
  Json& students = list_of(accounts, "students");
  // Ids are added as records are appended, so a repeated id later in the batch replaces the
  // earlier one. Ids 1, 2, 2 against a store holding 1 give 1 added and 2 updated.
  std::map<Json, std::size_t> index = index_by_id(students);
  int added_count = 0;
  int updated_count = 0;
  for (Json& record : records) {
    auto found = index.find(record["id"]);
    if (found != index.end()) {
      // The replacement keeps the student's position in the list.
      students[found->second] = std::move(record);
      ++updated_count;
    } else {
      index.emplace(record["id"], students.size());
      students.push_back(std::move(record));
      ++added_count;
    }
  }
  // When the save fails, the counts are not reported and the file keeps its earlier content.
  if (!save_accounts(accounts)) {
    return refused(kSaveFailed);
  }
  return {true,
          "成功添加 " + std::to_string(added_count) + " 名学生，更新 " +
              std::to_string(updated_count) + " 名学生",
          false};
}

RosterResult delete_student(const Json& id) {
  std::lock_guard lock(accounts_lock());
  Json accounts = load_accounts();
  // The id is compared with its type, so deleting "7" leaves a student whose id is the number 7.
  if (remove_by(list_of(accounts, "students"), "id", id) == 0) {
    return refused("学生不存在");
  }
  return save_or_fail(accounts, "学生删除成功");
}

}  // namespace data_manager
