#pragma once
// The local sign-in of the console operator: a teacher account of the account store whose role
// lets it choose the text model. It signs nobody in on the web side.

#include <string>

#include "common/json_file.h"

namespace console {

// The outcome of a sign-in: the operator record, or the error box to show.
struct SignInOutcome {
  bool ok = false;
  std::string error_title{};
  std::string error_text{};
  common::Json operator_record{};  // when ok: {username, name, role}
};

// Checks the user name (already stripped of surrounding white space) and the password exactly as
// typed: both must be given ("登录错误"), the password must verify for that teacher ("登录失败",
// a legacy clear-text password is rewritten hashed), and the role must be admin or teacher
// ("登录失败"). On success logs "✅ 本地验证成功，用户 {username}，角色 {role}".
SignInOutcome sign_in_operator(const std::string& username, const std::string& password);

}  // namespace console
