/*
 * Reads and writes the teacher and student identity kept in the request's session object, and
 * answers the administrator test. The setters and clear_identity change session keys and then call
 * mark_session_changed. is_admin reads the account store on every call instead of the session
 * snapshot. before_request loads the signed-in teacher's data into the memory cache and always
 * lets the request continue.
 */
#include "accounts/session_identity.h"

#include "data_manager/account_store.h"
#include "data_manager/teacher_data_cache.h"

namespace accounts {

std::optional<std::string> get_current_teacher(const web::Request& request) {
  auto found = request.session.find("current_teacher");
  // A value that is not text, or is empty, counts as not signed in, the same as a missing key.
  if (found == request.session.end() || !found->is_string()) return std::nullopt;
  std::string username = found->get<std::string>();
  if (username.empty()) return std::nullopt;
  return username;
}

std::optional<Json> get_current_user_info(const web::Request& request) {
  auto found = request.session.find("teacher_info");
  if (found == request.session.end() || !found->is_object()) return std::nullopt;
  return *found;
}

void set_current_user(web::Request& request, const std::string& username, const Json& info) {
  request.session["current_teacher"] = username;
  request.session["teacher_info"] = info;
  // Flags the session as changed after both keys are written.
  request.mark_session_changed();
}

bool is_admin(const web::Request& request) {
  auto username = get_current_teacher(request);
  if (!username) return false;
  // Any store error gives false, so a failing store denies administrator access instead of
  // raising.
  try {
    Json accounts = data_manager::load_accounts();
    const Json* teacher = data_manager::find_teacher(accounts, *username);
    if (teacher == nullptr) return false;
    auto role = teacher->find("role");
    // Only the exact text "admin" counts; a missing role or one that is not text is not an
    // administrator.
    return role != teacher->end() && role->is_string() && role->get<std::string>() == "admin";
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<Json> get_current_student(const web::Request& request) {
  auto found = request.session.find("current_student");
  if (found == request.session.end() || !found->is_object()) return std::nullopt;
  return *found;
}

void set_current_student(web::Request& request, const Json& student) {
  request.session["current_student"] = student;
  request.mark_session_changed();
}

void clear_identity(web::Request& request) {
  // Erasing a key that is absent does nothing, so this works whatever is signed in.
  for (const char* key : {"current_teacher", "teacher_info", "current_student"}) {
    request.session.erase(key);
  }
  request.mark_session_changed();
}

std::optional<web::Response> before_request(web::Request& request) {
  if (auto username = get_current_teacher(request)) {
    // Runs for every request that has a signed-in teacher, whatever the route.
    data_manager::load_teacher_data_to_memory(*username);
  }
  return std::nullopt;
}

}  // namespace accounts
