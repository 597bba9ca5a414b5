/*
 * Serves the signed-in teacher's own account: reading the profile, editing its contact fields and
 * changing the password. Each handler first takes the user name from the session through
 * get_current_teacher and answers 401 without one. It then loads the whole account store and finds
 * the record; the edit and password routes change that in-memory copy and save the whole store
 * back. Both writing handlers hold accounts_lock from load to save, the same lock the teacher
 * admin routes take around their writes. The checking helpers give a refusal text, and the empty
 * text means the input passed.
 */
#include <exception>
#include <mutex>
#include <string>

#include "accounts/record_fields.h"
#include "accounts/request_fields.h"
#include "accounts/route_groups.h"
#include "accounts/session_identity.h"
#include "common/passwords.h"
#include "data_manager/account_store.h"
#include "data_manager/code_registries.h"

namespace accounts {

namespace {

// Compared with character_count, so code points count and bytes do not: a six-character Chinese
// password passes even though it is 18 UTF-8 bytes.
constexpr std::size_t kMinimumPasswordLength = 6;

// The shared 401 answer for every handler here when the session holds no teacher user name.
web::Response not_signed_in() { return web::json_message(false, "未登录", 401); }

// GET /api/account/profile: the own record, afresh from the store, without password fields.
web::Response read_profile(web::Request& request) {
  const auto username = get_current_teacher(request);
  if (!username) return not_signed_in();
  try {
    // No lock is taken because the route only reads, and the answer carries a copy with password
    // and password_hash removed.
    Json accounts = data_manager::load_accounts();
    const Json* teacher = data_manager::find_teacher(accounts, *username);
    if (teacher == nullptr) return web::json_message(false, "用户不存在", 404);
    return web::json_response({{"success", true}, {"profile", without_password_fields(*teacher)}});
  } catch (const std::exception& error) {
    // Store or JSON errors become a 500 whose message is the prefix followed by the exception
    // text.
    return web::json_message(false, std::string("获取失败: ") + error.what(), 500);
  }
}

// Applies the present profile keys to the record in order; gives the refusal message of the
// first invalid value (the record is then not saved), else the empty text.
std::string apply_profile_edit(const Json& body, Json& teacher) {
  // Name and subject are stored trimmed without any format check. A key that is absent or null is
  // left untouched, and a value that is not text throws from optional_text.
  for (const char* key : {"name", "subject"}) {
    if (auto value = optional_text(body, key)) teacher[key] = trim_white_space(*value);
  }
  if (auto phone = optional_text(body, "phone")) {
    const std::string value = trim_white_space(*phone);
    // A phone that is empty after trimming is accepted and clears the stored number; only a
    // non-empty one is format-checked. A refusal here leaves name and subject changed only in the
    // in-memory copy, which the caller does not save.
    if (!value.empty() && !data_manager::is_valid_phone(value)) return "手机号格式不正确";
    teacher["phone"] = value;
  }
  // Same rule as the phone: an empty e-mail clears the field, and a non-empty one must pass
  // is_valid_email.
  if (auto email = optional_text(body, "email")) {
    const std::string value = trim_white_space(*email);
    if (!value.empty() && !data_manager::is_valid_email(value)) return "邮箱格式不正确";
    teacher["email"] = value;
  }
  return "";
}

// POST /api/account/profile: edits name, subject, phone and e-mail of the own record.
web::Response edit_profile(web::Request& request) {
  const auto username = get_current_teacher(request);
  if (!username) return not_signed_in();
  try {
    const Json body = body_object(request);
    // body_object turns a JSON null body into {}, so a missing body and an empty object both get
    // this refusal. An object holding only unknown keys passes and saves the record unchanged.
    if (body.empty()) return web::json_message(false, "没有提供数据");
    // Held from load to save, so another writer taking this lock cannot save in between and have
    // its change overwritten.
    std::lock_guard<std::recursive_mutex> lock(data_manager::accounts_lock());
    Json accounts = data_manager::load_accounts();
    Json* teacher = data_manager::find_teacher(accounts, *username);
    if (teacher == nullptr) return web::json_message(false, "用户不存在", 404);
    const std::string refusal = apply_profile_edit(body, *teacher);
    if (!refusal.empty()) return web::json_message(false, refusal);
    // A false return from save_accounts becomes a 500 with the generic save message.
    if (!data_manager::save_accounts(accounts)) return web::json_message(false, "保存失败", 500);
    return web::json_message(true, "个人资料更新成功");
  } catch (const std::exception& error) {
    return web::json_message(false, std::string("更新失败: ") + error.what(), 500);
  }
}

// The refusal message for the three password fields, or the empty text when they are usable.
std::string password_fields_refusal(const std::string& old_password,
                                    const std::string& new_password,
                                    const std::string& confirm_password) {
  // The checks run in this order and only the first failure is reported. For example, old "a", new
  // "abc" and confirm "abd" get the mismatch message, not the length one.
  if (old_password.empty() || new_password.empty() || confirm_password.empty()) {
    return "请填写所有密码字段";
  }
  if (new_password != confirm_password) return "两次输入的新密码不一致";
  if (character_count(new_password) < kMinimumPasswordLength) return "新密码长度至少为6位";
  return "";
}

// POST /api/account/password: changes the own password after checking the current one.
web::Response change_password(web::Request& request) {
  const auto username = get_current_teacher(request);
  if (!username) return not_signed_in();
  try {
    const Json body = body_object(request);
    const std::string old_password = text_or_empty(body, "old_password");
    const std::string new_password = text_or_empty(body, "new_password");
    // Validation happens before the lock is taken or the store is loaded, so malformed requests
    // never read the accounts.
    const std::string refusal = password_fields_refusal(old_password, new_password,
                                                        text_or_empty(body, "confirm_password"));
    if (!refusal.empty()) return web::json_message(false, refusal);
    std::lock_guard<std::recursive_mutex> lock(data_manager::accounts_lock());
    Json accounts = data_manager::load_accounts();
    Json* teacher = data_manager::find_teacher(accounts, *username);
    if (teacher == nullptr) return web::json_message(false, "用户不存在", 404);
    bool changed = false;
    // The current password is checked against the record loaded under the lock, so the compared
    // value is the one stored at that moment.
    if (!common::verify_password(*teacher, old_password, changed)) {
      return web::json_message(false, "当前密码不正确");
    }
    // set_password changes only the in-memory record; nothing persists until save_accounts
    // succeeds.
    common::set_password(*teacher, new_password);
    if (!data_manager::save_accounts(accounts)) return web::json_message(false, "保存失败", 500);
    return web::json_message(true, "密码修改成功");
  } catch (const std::exception& error) {
    return web::json_message(false, std::string("修改失败: ") + error.what(), 500);
  }
}

}  // namespace

// GET and POST share /api/account/profile and are told apart by method.
void register_profile_routes(web::Router& router) {
  router.get("/api/account/profile", read_profile);
  router.post("/api/account/profile", edit_profile);
  router.post("/api/account/password", change_password);
}

}  // namespace accounts
