#include <exception>
#include <filesystem>
#include <mutex>
#include <string>

#include "accounts/record_fields.h"
#include "accounts/request_fields.h"
#include "accounts/route_groups.h"
#include "accounts/session_identity.h"
#include "common/passwords.h"
#include "data_manager/account_store.h"
#include "data_manager/storage_paths.h"
#include "data_manager/teacher_data_cache.h"

namespace accounts {

namespace {

web::Response refused() { return web::json_message(false, "权限不足", 403); }

// GET /api/admin/teachers: every teacher record in store order, without password fields.
web::Response list_teachers(web::Request& request) {
  if (!is_admin(request)) return refused();
  try {
    Json teachers = Json::array();
    const Json stored = data_manager::load_teachers();
    for (const Json& record : stored["teachers"]) {
      Json shown = without_password_fields(record);
      if (!shown.contains("subject")) shown["subject"] = "";
      teachers.push_back(std::move(shown));
    }
    return web::json_response({{"success", true}, {"teachers", teachers}});
  } catch (const std::exception& error) {
    return web::json_response({{"error", error.what()}}, 500);
  }
}

// POST /api/admin/teachers: creates an account from the values as sent.
web::Response create_teacher(web::Request& request) {
  if (!is_admin(request)) return refused();
  try {
    const Json body = body_object(request);
    data_manager::NewTeacherAccount account;
    account.username = text_or_empty(body, "username");
    account.password = text_or_empty(body, "password");
    if (account.username.empty() || account.password.empty()) {
      return web::json_message(false, "用户名和密码不能为空");
    }
    account.name = text_or_empty(body, "name");
    account.phone = text_or_empty(body, "phone");
    account.subject = text_or_empty(body, "subject");
    account.organization = text_or_empty(body, "organization");
    account.user_key = text_or_empty(body, "user_key");
    account.role = optional_text(body, "role").value_or("teacher");
    const data_manager::StoreResult created = data_manager::create_teacher_account(account);
    return web::json_message(created.ok, created.message);
  } catch (const std::exception& error) {
    return web::json_message(false, std::string("服务器错误: ") + error.what(), 500);
  }
}

// Applies the editable keys present in the body, in order. Texts lose surrounding white space,
// other values are stored as sent; a password is set only when the sent text is not empty.
void apply_teacher_edit(const Json& body, Json& teacher) {
  for (const char* key :
       {"name", "subject", "phone", "password", "organization", "user_key", "role"}) {
    const auto found = body.find(key);
    if (found == body.end()) continue;
    if (std::string(key) == "password") {
      const std::string password = text_or_empty(body, key);
      if (!password.empty()) common::set_password(teacher, trim_white_space(password));
    } else if (found->is_string()) {
      teacher[key] = trim_white_space(found->get<std::string>());
    } else {
      teacher[key] = *found;
    }
  }
}

// PUT /api/admin/teachers/<username>: edits the account; the user name itself stays.
web::Response edit_teacher(web::Request& request) {
  if (!is_admin(request)) return refused();
  try {
    const Json body = body_object(request);
    if (body.empty()) return web::json_message(false, "没有提供数据");
    std::lock_guard<std::recursive_mutex> lock(data_manager::accounts_lock());
    Json accounts = data_manager::load_accounts();
    Json* teacher = data_manager::find_teacher(accounts, request.route_value("username"));
    if (teacher == nullptr) return web::json_message(false, "教师账号不存在", 404);
    apply_teacher_edit(body, *teacher);
    if (!data_manager::save_accounts(accounts)) return web::json_message(false, "保存失败", 500);
    return web::json_message(true, "教师信息更新成功");
  } catch (const std::exception& error) {
    return web::json_message(false, std::string("更新失败: ") + error.what(), 500);
  }
}

// Under accounts_lock: removes every record with the user name and saves. Gives the refusal
// message, or the empty text when the records are gone.
std::string remove_teacher_records(const std::string& username) {
  std::lock_guard<std::recursive_mutex> lock(data_manager::accounts_lock());
  Json teachers = data_manager::load_teachers();
  Json& list = teachers["teachers"];
  const std::size_t before = list.size();
  Json kept = Json::array();
  for (Json& record : list) {
    const auto found = record.find("username");
    if (found == record.end() || *found != username) kept.push_back(std::move(record));
  }
  if (kept.size() == before) return "教师账号不存在";
  list = std::move(kept);
  if (!data_manager::save_teachers(teachers)) return "保存教师列表失败";
  return "";
}

// DELETE /api/admin/teachers/<username>: removes the account and its data folder; the site
// folder stays.
web::Response delete_teacher(web::Request& request) {
  if (!is_admin(request)) return refused();
  try {
    const std::string username = request.route_value("username");
    if (get_current_teacher(request) == username) {
      return web::json_message(false, "不能删除自己的账号");
    }
    const std::string refusal = remove_teacher_records(username);
    if (!refusal.empty()) return web::json_message(false, refusal);
    // The cache entry goes first, so no auto-save pass writes the folder back.
    data_manager::forget_teacher_data(username);
    const std::filesystem::path data_folder = data_manager::get_teacher_data_dir(username);
    if (std::filesystem::exists(data_folder)) std::filesystem::remove_all(data_folder);
    return web::json_message(true, "教师账号删除成功");
  } catch (const std::exception& error) {
    return web::json_message(false, std::string("服务器错误: ") + error.what(), 500);
  }
}

}  // namespace

void register_teacher_admin_routes(web::Router& router) {
  router.get("/api/admin/teachers", list_teachers);
  router.post("/api/admin/teachers", create_teacher);
  router.put("/api/admin/teachers/<username>", edit_teacher);
  router.del("/api/admin/teachers/<username>", delete_teacher);
}

}  // namespace accounts
