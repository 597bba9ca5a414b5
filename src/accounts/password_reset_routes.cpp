/*
 * Serves the three-step SMS password reset. send-code checks the number against the account and
 * stores a code keyed by phone. verify-code consumes a matching code under codes_lock and hands
 * out a reset token. reset-password checks that token, rewrites the password under the accounts
 * lock and then removes the token. Refusals come back with success false, and an exception gives a
 * 500 answer.
 */
#include <exception>
#include <mutex>
#include <string>

#include "accounts/account_clock.h"
#include "accounts/request_fields.h"
#include "accounts/route_groups.h"
#include "common/logging.h"
#include "common/passwords.h"
#include "data_manager/account_store.h"
#include "data_manager/code_registries.h"
#include "sms_service/sms_client.h"
#include "sms_service/verification_codes.h"

namespace accounts {

namespace {

// Lifetimes in seconds on the accounts clock: a code lasts 5 minutes and a reset token 10.
constexpr double kSmsCodeLifetimeSeconds = 300;
constexpr double kResetTokenLifetimeSeconds = 600;
constexpr std::size_t kMinimumPasswordLength = 6;

// Gives the account's phone when it is a JSON string, else empty, which the callers treat as no
// match.
std::string phone_of(const Json& teacher) {
  const auto found = teacher.find("phone");
  return found != teacher.end() && found->is_string() ? found->get<std::string>() : "";
}

// POST /api/account/sms/send-code: sends a reset code to the number stored on the account.
web::Response send_reset_code(web::Request& request) {
  try {
    const Json body = body_object(request);
    const std::string username = text_or_empty(body, "username");
    const std::string phone = text_or_empty(body, "phone");
    if (username.empty() || phone.empty()) return web::json_message(false, "请提供用户名和手机号");
    if (!sms_service::verify_phone_format(phone))
      return web::json_message(false, "手机号格式不正确");
    Json accounts = data_manager::load_accounts();
    const Json* teacher = data_manager::find_teacher(accounts, username);
    if (teacher == nullptr) return web::json_message(false, "用户不存在");
    const std::string account_phone = phone_of(*teacher);
    // An account with no phone string is refused before any code is made.
    if (account_phone.empty() || account_phone != phone) {
      return web::json_message(false, "手机号与账号不匹配");
    }
    const std::string code = sms_service::generate_sms_code();
    // The code is stored before the SMS goes out, so it stays stored even when sending fails. The
    // answer carries the sender's own ok flag and message.
    data_manager::put_sms_code(phone, {code, username, now_seconds() + kSmsCodeLifetimeSeconds});
    common::log_line("📱 密码重置验证码已生成: 手机号 " + phone);
    const sms_service::SmsResult sent = sms_service::send_sms_verification(phone, code, "5");
    return web::json_message(sent.ok, sent.message);
  } catch (const std::exception& error) {
    return web::json_message(false, std::string("发送失败: ") + error.what(), 500);
  }
}

// Under codes_lock: consumes a matching SMS code and gives a new reset token, or gives the
// refusal message with an empty token.
std::pair<std::string, std::string> exchange_code(const std::string& username,
                                                  const std::string& phone,
                                                  const std::string& code) {
  // The time is read once, before the lock, and serves both the expiry check and the new token's
  // expiry.
  const double now = now_seconds();
  std::lock_guard<std::mutex> lock(data_manager::codes_lock());
  auto& codes = data_manager::sms_codes();
  const auto found = codes.find(phone);
  if (found == codes.end()) return {"", "验证码不存在或已过期"};
  // An expired code is erased as soon as it is found. A missing code and an expired code get
  // different messages.
  if (now > found->second.expires_at) {
    codes.erase(found);
    return {"", "验证码已过期"};
  }
  // A wrong code or username leaves the entry in place, so the code can still be used until it
  // expires.
  if (found->second.username != username || found->second.code != code) {
    return {"", "验证码不正确"};
  }
  // The token is stored and the code erased under the same lock, so one code yields at most one
  // token.
  const std::string token = data_manager::generate_reset_token();
  data_manager::reset_tokens()[token] = {username, phone, now + kResetTokenLifetimeSeconds};
  codes.erase(found);
  return {token, ""};
}

// POST /api/account/sms/verify-code: exchanges the SMS code for a short-lived reset token.
web::Response verify_reset_code(web::Request& request) {
  try {
    const Json body = body_object(request);
    const std::string username = text_or_empty(body, "username");
    const std::string phone = text_or_empty(body, "phone");
    const std::string code = value_as_text(body, "code");
    if (username.empty() || phone.empty() || code.empty()) {
      return web::json_message(false, "请提供完整信息");
    }
    const auto [token, refusal] = exchange_code(username, phone, code);
    if (token.empty()) return web::json_message(false, refusal);
    return web::json_response(
        {{"success", true}, {"message", "验证码验证成功"}, {"reset_token", token}});
  } catch (const std::exception& error) {
    return web::json_message(false, std::string("验证失败: ") + error.what(), 500);
  }
}

// Under codes_lock: the refusal message for the token, or the empty text when it allows this
// user and number. An expired token is removed.
std::string reset_token_refusal(const std::string& token, const std::string& username,
                                const std::string& phone) {
  const double now = now_seconds();
  std::lock_guard<std::mutex> lock(data_manager::codes_lock());
  auto& tokens = data_manager::reset_tokens();
  // The token is only checked here. It stays stored until reset_password has saved the new
  // password.
  const auto found = tokens.find(token);
  if (found == tokens.end()) return "重置令牌无效";
  if (now > found->second.expires_at) {
    tokens.erase(found);
    return "重置令牌已过期";
  }
  // The token is bound to both the username and the phone given when the code was verified.
  if (found->second.username != username || found->second.phone != phone) return "用户信息不匹配";
  return "";
}

// POST /api/account/sms/reset-password: sets the new password with a reset token.
web::Response reset_password(web::Request& request) {
  try {
    const Json body = body_object(request);
    const std::string username = text_or_empty(body, "username");
    const std::string phone = text_or_empty(body, "phone");
    const std::string new_password = text_or_empty(body, "new_password");
    const std::string token = text_or_empty(body, "reset_token");
    if (username.empty() || phone.empty() || new_password.empty() || token.empty()) {
      return web::json_message(false, "请提供完整信息");
    }
    // Length is measured with character_count rather than the string's byte size.
    if (character_count(new_password) < kMinimumPasswordLength) {
      return web::json_message(false, "密码长度至少为6位");
    }
    const std::string refusal = reset_token_refusal(token, username, phone);
    if (!refusal.empty()) return web::json_message(false, refusal);
    {
      // The accounts lock spans load, change and save, so no other holder of that lock writes
      // between them.
      std::lock_guard<std::recursive_mutex> lock(data_manager::accounts_lock());
      Json accounts = data_manager::load_accounts();
      Json* teacher = data_manager::find_teacher(accounts, username);
      // The username and phone are checked again against the stored account, which may have
      // changed since the token was issued.
      if (teacher == nullptr) return web::json_message(false, "用户不存在");
      const std::string account_phone = phone_of(*teacher);
      if (account_phone.empty() || account_phone != phone) {
        return web::json_message(false, "手机号与账号不匹配");
      }
      common::set_password(*teacher, new_password);
      // When saving fails the token is not taken, so the same token can be used to try again until
      // it expires.
      if (!data_manager::save_accounts(accounts)) return web::json_message(false, "保存失败", 500);
    }
    data_manager::take_reset_token(token);
    return web::json_message(true, "密码重置成功");
  } catch (const std::exception& error) {
    return web::json_message(false, std::string("重置失败: ") + error.what(), 500);
  }
}

}  // namespace

void register_password_reset_routes(web::Router& router) {
  // Each step needs the result of the step before: the code from send-code, then the token from
  // verify-code.
  router.post("/api/account/sms/send-code", send_reset_code);
  router.post("/api/account/sms/verify-code", verify_reset_code);
  router.post("/api/account/sms/reset-password", reset_password);
}

}  // namespace accounts
