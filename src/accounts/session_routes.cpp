/*
 * Serves three session routes: the signed-in teacher as the current store record shows it,
 * sign-out for this client, and the front end's administrator test. current_teacher and
 * check_admin both take the user name from the session and read the record afresh, so an
 * administrator's edits show on the next call. sign_out only clears session keys and does not
 * touch the store.
 */
#include <exception>
#include <string>

#include "accounts/record_fields.h"
#include "accounts/route_groups.h"
#include "accounts/session_identity.h"
#include "common/logging.h"
#include "data_manager/account_store.h"

namespace accounts {

namespace {

// GET /api/current: the signed-in teacher as the store holds the record now.
web::Response current_teacher(web::Request& request) {
  const auto username = get_current_teacher(request);
  if (!username) return web::json_message(false, "未登录", 401);
  try {
    Json accounts = data_manager::load_accounts();
    const Json* teacher = data_manager::find_teacher(accounts, *username);
    if (teacher == nullptr) return web::json_message(false, "用户不存在", 404);
    // Missing keys fall back: name to the user name, role to "teacher" and subject to "". For
    // example, the record {username:"li"} answers name "li", role "teacher" and subject "".
    return web::json_response({{"success", true},
                               {"teacher", *username},
                               {"name", field_or(*teacher, "name", *username)},
                               {"role", field_or(*teacher, "role", "teacher")},
                               {"subject", field_or(*teacher, "subject", "")}});
  } catch (const std::exception& error) {
    // Unlike the profile routes, no prefix is added; the raw exception text is the message.
    return web::json_message(false, error.what(), 500);
  }
}

// POST /api/logout: forgets this client's teacher and student; other clients stay signed in.
web::Response sign_out(web::Request& request) {
  try {
    // Logged before clearing, since clear_identity removes the name.
    if (auto username = get_current_teacher(request)) {
      common::log_line("✅ 用户退出登录: " + *username);
    }
    // Runs even when no teacher is signed in, so a client with only a student signed in is signed
    // out as well.
    clear_identity(request);
    return web::json_message(true, "退出登录成功");
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ 退出登录失败: ") + error.what());
    return web::json_message(false, error.what(), 500);
  }
}

// GET /api/account/check-admin: the administrator test for the front end (no `success` key).
web::Response check_admin(web::Request& request) {
  const auto username = get_current_teacher(request);
  if (!username) return web::json_response({{"isAdmin", false}, {"message", "未登录"}}, 401);
  try {
    Json accounts = data_manager::load_accounts();
    const Json* teacher = data_manager::find_teacher(accounts, *username);
    // A session naming a record that no longer exists answers 200 with isAdmin null and role
    // "unknown", unlike the 401 for a session with no teacher.
    if (teacher == nullptr) {
      return web::json_response(
          {{"isAdmin", nullptr}, {"username", *username}, {"role", "unknown"}});
    }
    // A missing role becomes JSON null, giving isAdmin false and role null; only a role equal to
    // the text "admin" gives true.
    const Json role = field_or(*teacher, "role", nullptr);
    return web::json_response(
        {{"isAdmin", role == "admin"}, {"username", *username}, {"role", role}});
  } catch (const std::exception& error) {
    return web::json_response({{"isAdmin", false}, {"message", error.what()}}, 500);
  }
}

}  // namespace

void register_session_routes(web::Router& router) {
  router.get("/api/current", current_teacher);
  router.post("/api/logout", sign_out);
  router.get("/api/account/check-admin", check_admin);
}

}  // namespace accounts
