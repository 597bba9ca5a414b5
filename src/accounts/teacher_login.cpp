/*
 * Handles the teacher sign-in POST route. A request first passes the per-address block check, then
 * needs a non-empty username and password and a passing captcha before the store checks the
 * credentials. A failed credential check is recorded against the client address. A success clears
 * those failures, stores a session snapshot, loads the teacher's data into memory and answers with
 * a user object. Any exception along the way becomes a 500 answer carrying its message.
 */
#include <exception>
#include <string>

#include "accounts/record_fields.h"
#include "accounts/request_fields.h"
#include "accounts/route_groups.h"
#include "accounts/session_identity.h"
#include "accounts/sign_in_guard.h"
#include "common/logging.h"
#include "data_manager/account_store.h"
#include "data_manager/teacher_data_cache.h"

namespace accounts {

namespace {

// What the session remembers of the teacher at sign-in.
Json sign_in_snapshot(const std::string& username, const Json& teacher) {
  // The defaults here differ from signed_in_user: a missing name or subject stays empty in the
  // session, while the answer falls back to the username or a placeholder subject.
  return {{"username", username},
          {"name", field_or(teacher, "name", "")},
          {"subject", field_or(teacher, "subject", "")},
          {"role", field_or(teacher, "role", "teacher")}};
}

// The `user` of a successful sign-in answer.
Json signed_in_user(const std::string& username, const Json& teacher) {
  // Kept as Json rather than text, so a non-text role passes into the answer unchanged.
  const Json role = field_or(teacher, "role", "teacher");
  Json user = {{"type", "teacher"},
               {"username", username},
               {"name", field_or(teacher, "name", username)},
               {"subject", field_or(teacher, "subject", "未设置")},
               {"role", role}};
  // Only the exact text "admin" adds isAdmin; every other role leaves the key out instead of
  // setting it false.
  if (role == "admin") user["isAdmin"] = true;
  return user;
}

std::string role_text(const Json& role) {
  // A non-text role, for example the number 2, is logged as its JSON text "2", so building the log
  // line does not throw on the type.
  return role.is_string() ? role.get<std::string>() : role.dump();
}

web::Response complete_sign_in(web::Request& request, const std::string& username,
                               const Json& teacher) {
  // A success resets the failure count that record_sign_in_failure builds up for this address.
  clear_sign_in_failures(request.remote_address);
  set_current_user(request, username, sign_in_snapshot(username, teacher));
  // The data is loaded before the answer goes out, so later requests of this session find it in
  // memory.
  data_manager::load_teacher_data_to_memory(username);
  const Json user = signed_in_user(username, teacher);
  common::log_line("✅ Web登录成功: " + username + " (角色: " + role_text(user["role"]) + ")");
  return web::json_response({{"success", true}, {"user", user}});
}

web::Response sign_in_teacher(web::Request& request) {
  const std::string client_ip = request.remote_address;
  try {
    // A blocked address is refused before the body is read, so it gets no captcha check and no
    // credential check.
    if (is_sign_in_blocked(client_ip)) {
      return web::json_message(false, "登录失败次数过多，请15分钟后再试");
    }
    const Json body = body_object(request);
    const std::string username = text_or_empty(body, "username");
    const std::string password = text_or_empty(body, "password");
    const std::string captcha_token = text_or_empty(body, "captcha_token");
    const std::string captcha_code = value_as_text(body, "captcha_code");
    common::log_line("🔐 Web登录尝试: username=" + username + ", ip=" + client_ip);
    // Empty fields are refused without recording a failure. Only wrong credentials count toward
    // the block.
    if (username.empty() || password.empty()) {
      return web::json_message(false, "用户名和密码不能为空");
    }
    // Empty text means the captcha passed; any other text is sent back as the refusal. A bad
    // captcha is not recorded as a sign-in failure.
    const std::string refusal = check_captcha(captcha_token, captcha_code);
    if (!refusal.empty()) return web::json_message(false, refusal);
    const auto teacher = data_manager::authenticate_teacher(username, password);
    if (!teacher) {
      record_sign_in_failure(client_ip);
      return web::json_message(false, "用户名或密码错误");
    }
    return complete_sign_in(request, username, *teacher);
  } catch (const std::exception& error) {
    common::log_line(std::string("💥 Web登录异常: ") + error.what());
    return web::json_message(false, std::string("服务器错误: ") + error.what(), 500);
  }
}

}  // namespace

void register_teacher_login_routes(web::Router& router) {
  router.post("/api/login/teacher", sign_in_teacher);
}

}  // namespace accounts
