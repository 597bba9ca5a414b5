/*
 * Checks an operator's username and password against the local account store and turns the result
 * into a SignInOutcome for the console. A refusal carries a dialog title and text. A success
 * carries a newly built record holding only username, name and role.
 */
#include "console/operator_sign_in.h"

#include <exception>
#include <optional>

#include "common/logging.h"
#include "data_manager/account_store.h"

namespace console {

namespace {

SignInOutcome refusal(std::string title, std::string text) {
  SignInOutcome outcome;
  outcome.error_title = std::move(title);
  outcome.error_text = std::move(text);
  return outcome;
}

// A missing key or a non-string value reads as an empty string, so a record without a role string
// fails the role check.
std::string text_field(const common::Json& record, const char* key) {
  const auto found = record.find(key);
  return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

SignInOutcome sign_in_operator(const std::string& username, const std::string& password) {
  // Blank fields are refused before the account store is consulted.
  if (username.empty() || password.empty()) {
    return refusal("登录错误", "用户名和密码不能为空");
  }
  std::optional<common::Json> record;
  try {
    record = data_manager::authenticate_teacher(username, password);
  } catch (const std::exception& error) {
    // An unreadable account store refuses the sign-in instead of ending the console.
    common::log_line(std::string("❌ 本地验证失败: ") + error.what());
    return refusal("登录失败", std::string("本地验证失败: ") + error.what());
  }
  // No record and a non-object record are both reported as a wrong username or password.
  if (!record || !record->is_object()) {
    return refusal("登录失败", "用户名或密码错误（本地验证）");
  }
  const std::string role = text_field(*record, "role");
  if (role != "admin" && role != "teacher") {
    return refusal("登录失败", "您无权登录此系统（仅允许 admin、teacher）");
  }
  common::log_line("✅ 本地验证成功，用户 " + username + "，角色 " + role);
  SignInOutcome outcome;
  outcome.ok = true;
  outcome.operator_record = common::Json::object();
  // The username stored is the one typed, not a value read back from the account record.
  outcome.operator_record["username"] = username;
  outcome.operator_record["name"] = text_field(*record, "name");
  outcome.operator_record["role"] = role;
  return outcome;
}

}  // namespace console
