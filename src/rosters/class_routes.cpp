/*
 * Serves the class routes. Listing reads the account list to find the asking teacher's role and
 * display name, then fetches either every class or only that teacher's classes and completes each
 * record for the answer. The changing routes first pass refuse_unless_admin and check the body's
 * shape, then turn the store's RosterResult into the response through answer_result. Unexpected
 * exceptions become 500 answers through server_error or read_error. Batch deletion calls
 * delete_class once per name, counting successes and gathering failure texts into one summary
 * answer.
 */
#include "rosters/class_routes.h"

#include <set>
#include <string>
#include <vector>

#include "accounts/session_identity.h"
#include "data_manager/account_store.h"
#include "data_manager/roster_store.h"
#include "rosters/roster_answers.h"

namespace rosters {
namespace {

using common::Json;

// Caps how many failure texts a batch that deleted nothing quotes; e.g. five failures show only
// the first three, joined by "; ".
constexpr std::size_t kFailuresShown = 3;

// Falls back to the username when `name` is missing or is not a text, e.g. a `name` of 42 gives
// the username.
std::string display_name_of(const Json& teacher, const std::string& username) {
  auto name = teacher.find("name");
  return name != teacher.end() && name->is_string() ? name->get<std::string>() : username;
}

// Only a `role` equal to the JSON text "admin" counts; a missing role or any other value means a
// plain teacher.
bool has_admin_role(const Json& teacher) {
  auto role = teacher.find("role");
  return role != teacher.end() && *role == "admin";
}

// "class_<n>" with the smallest n from 1 up that no class of the answer uses as its id.
std::string unused_class_id(std::set<Json>& used, int& next) {
  // `next` carries over between calls and each made-up id goes into `used`, so id-less classes in
  // one answer get distinct ids; e.g. with "class_1" taken, two calls give "class_2" then
  // "class_3".
  std::string candidate;
  do {
    candidate = "class_" + std::to_string(next++);
  } while (used.count(Json(candidate)) != 0);
  used.insert(Json(candidate));
  return candidate;
}

// Each class as answered: teacher fields completed, no password fields, and an id made up for
// a class without one (unique within this answer only; nothing is saved).
Json completed_classes(const Json& classes) {
  // Every existing id is gathered before any id is made up, so a made-up id also avoids ids of
  // classes later in the list. Ids are compared as JSON values, so a numeric id 1 does not block
  // "class_1".
  std::set<Json> used;
  for (const Json& record : classes) {
    if (record.is_object() && record.contains("id")) {
      used.insert(record["id"]);
    }
  }
  int next = 1;
  Json completed = Json::array();
  for (const Json& record : classes) {
    // Password fields are removed after the details are added, so the removal sees the completed
    // record.
    Json answer = data_manager::without_password_fields(data_manager::class_with_details(record));
    // A record that is not an object is passed on as it is and gets no id.
    if (answer.is_object() && !answer.contains("id")) {
      answer["id"] = unused_class_id(used, next);
    }
    completed.push_back(std::move(answer));
  }
  return completed;
}

// The class name as a failure text shows it: a text as it is, anything else in JSON form.
std::string name_text(const Json& name) {
  // E.g. the text "一班" shows without quotes, the number 7 as 7 and the list ["a"] as ["a"].
  return name.is_string() ? name.get<std::string>() : name.dump();
}

std::string joined_failures(const std::vector<std::string>& failures) {
  std::string joined;
  for (std::size_t index = 0; index < failures.size() && index < kFailuresShown; ++index) {
    joined += (index == 0 ? "" : "; ") + failures[index];
  }
  return joined;
}

// With no success the answer is a failure quoting at most kFailuresShown failures. Otherwise it is
// a success with counts: e.g. 2 deleted and 1 failing gives "成功删除 2 个班级，失败 1 个" with successCount
// 2 and errorCount 1.
web::Response batch_answer(int success_count, const std::vector<std::string>& failures) {
  const int error_count = static_cast<int>(failures.size());
  if (success_count == 0) {
    std::string message = "删除失败";
    if (!failures.empty()) {
      message += ": " + joined_failures(failures);
    }
    return web::json_message(false, message);
  }
  std::string message = "成功删除 " + std::to_string(success_count) + " 个班级";
  if (error_count > 0) {
    message += "，失败 " + std::to_string(error_count) + " 个";
  }
  Json answer = Json::object();
  answer["success"] = true;
  answer["message"] = message;
  answer["successCount"] = success_count;
  answer["errorCount"] = error_count;
  return web::json_response(answer);
}

}  // namespace

// Gives 401 when no teacher is signed in and 404 when the signed-in name is not in the freshly
// loaded account list.
web::Response list_classes(web::Request& request) {
  const auto username = accounts::get_current_teacher(request);
  if (!username) {
    return web::json_message(false, "未登录", 401);
  }
  try {
    Json accounts = data_manager::load_accounts();
    const Json* teacher = data_manager::find_teacher(accounts, *username);
    if (teacher == nullptr) {
      return web::json_message(false, "教师信息不存在", 404);
    }
    const bool admin = has_admin_role(*teacher);
    const std::string display_name = display_name_of(*teacher, *username);
    // The administrator check here reads the role from the account list, not from the session.
    Json classes = admin ? data_manager::get_all_classes_with_details()
                         : data_manager::get_classes_for_teacher(*username);
    // A plain teacher with no classes gets a success with an empty list and a hint, without
    // currentTeacher, teacherName or isAdmin. An administrator with no classes gets the full
    // answer with an empty list.
    if (!admin && classes.empty()) {
      Json answer = Json::object();
      answer["success"] = true;
      answer["message"] = "您还没有被分配任教的班级，请联系管理员";
      answer["classes"] = Json::array();
      return web::json_response(answer);
    }
    Json answer = Json::object();
    answer["success"] = true;
    answer["classes"] = completed_classes(classes);
    answer["currentTeacher"] = *username;
    answer["teacherName"] = display_name;
    answer["isAdmin"] = admin;
    return web::json_response(answer);
  } catch (const std::exception& error) {
    return read_error(error);
  }
}

web::Response create_class(web::Request& request) {
  if (auto refusal = refuse_unless_admin(request, "权限不足，只有管理员可以创建班级")) {
    return *refusal;
  }
  try {
    const Json* body = request.json_or_null();
    // A missing body or one without a valid class name is refused before the store is touched.
    if (body == nullptr || !data_manager::has_class_name(*body)) {
      return web::json_message(false, "无效的班级数据");
    }
    return answer_result(data_manager::add_class(*body));
  } catch (const std::exception& error) {
    return server_error(error);
  }
}

web::Response change_class(web::Request& request) {
  if (auto refusal = refuse_unless_admin(request, "权限不足，只有管理员可以更新班级")) {
    return *refusal;
  }
  try {
    const Json* body = request.json_or_null();
    if (body == nullptr || !data_manager::has_class_name(*body)) {
      return web::json_message(false, "无效的班级数据");
    }
    // The path names the class to change, and the body gives its new content.
    return answer_result(data_manager::update_class(request.route_value("class_name"), *body));
  } catch (const std::exception& error) {
    return server_error(error);
  }
}

web::Response remove_class(web::Request& request) {
  if (auto refusal = refuse_unless_admin(request, "权限不足，只有管理员可以删除班级")) {
    return *refusal;
  }
  try {
    // The path text is wrapped as a JSON text, so delete_class gets the same kind of value as a
    // batch name.
    return answer_result(data_manager::delete_class(Json(request.route_value("class_name"))));
  } catch (const std::exception& error) {
    return server_error(error);
  }
}

web::Response remove_classes(web::Request& request) {
  if (auto refusal = refuse_unless_admin(request, "权限不足，只有管理员可以批量删除班级")) {
    return *refusal;
  }
  try {
    const Json* body = request.json_or_null();
    // A missing body or key and a malformed list get different messages.
    if (body == nullptr || !body->is_object() || !body->contains("classNames")) {
      return web::json_message(false, "缺少班级名称列表");
    }
    const Json& names = body->at("classNames");
    if (!names.is_array() || names.empty()) {
      return web::json_message(false, "无效的班级名称列表");
    }
    int success_count = 0;
    std::vector<std::string> failures;
    // Each name is deleted on its own. A refusal or exception for one name is recorded and the
    // loop goes on, so deletions already made stand.
    for (const Json& name : names) {
      try {
        const data_manager::RosterResult result = data_manager::delete_class(name);
        if (result.ok) {
          ++success_count;
        } else {
          failures.push_back("班级 " + name_text(name) + ": " + result.message);
        }
      } catch (const std::exception& error) {
        failures.push_back("班级 " + name_text(name) + ": " + error.what());
      }
    }
    return batch_answer(success_count, failures);
  } catch (const std::exception& error) {
    return server_error(error);
  }
}

}  // namespace rosters
