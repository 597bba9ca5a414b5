/*
 * Registers a new teacher whose phone number is proven by an SMS code. The send-code route checks
 * the number's format and that no teacher record has it, stores a code with an expiry in the
 * shared SMS code registry, then asks the SMS service to send it. The register route reads and
 * trims the form, then runs the form checks, the code check and the already-registered check in
 * that order. It creates the account through the store and removes the code only afterwards, so a
 * failed creation leaves the code usable.
 */
#include <exception>
#include <mutex>
#include <string>

#include "accounts/account_clock.h"
#include "accounts/request_fields.h"
#include "accounts/route_groups.h"
#include "common/crypto.h"
#include "common/logging.h"
#include "data_manager/account_store.h"
#include "data_manager/code_registries.h"
#include "sms_service/sms_client.h"
#include "sms_service/verification_codes.h"

namespace accounts {

namespace {

// Added to now_seconds() to give the expiry. A code made at t=1000 is accepted up to t=1300
// inclusive, because the check refuses only when now > expires_at.
constexpr double kSmsCodeLifetimeSeconds = 300;

bool phone_is_registered(const std::string& phone) {
  // Scans every teacher record for an exact match on the phone text; records without a phone key
  // are skipped.
  const Json teachers = data_manager::load_teachers()["teachers"];
  for (const Json& teacher : teachers) {
    const auto found = teacher.find("phone");
    if (found != teacher.end() && *found == phone) return true;
  }
  return false;
}

bool username_is_taken(const std::string& username) {
  // Loads the store afresh on each call and only tests whether a record with that user name
  // exists.
  Json accounts = data_manager::load_accounts();
  return data_manager::find_teacher(accounts, username) != nullptr;
}

// A new account's access key: a version-4 UUID without hyphens.
std::string new_user_key() {
  // For example, 123e4567-e89b-42d3-a456-426614174000 becomes the 32 characters
  // 123e4567e89b42d3a456426614174000.
  std::string key;
  for (char character : common::uuid4()) {
    if (character != '-') key += character;
  }
  return key;
}

// POST /api/register/send-code: sends a registration code to a number not yet registered.
web::Response send_registration_code(web::Request& request) {
  try {
    const Json body = body_object(request);
    // Trimmed before both the empty check and the format check, so surrounding spaces never cause
    // a refusal.
    const std::string phone = trim_white_space(text_or_empty(body, "phone"));
    if (phone.empty()) return web::json_message(false, "手机号不能为空");
    if (!sms_service::verify_phone_format(phone))
      return web::json_message(false, "手机号格式不正确");
    // Refused before any code is generated, so a registered number never gets an entry.
    if (phone_is_registered(phone)) return web::json_message(false, "该手机号已注册");
    const std::string code = sms_service::generate_sms_code();
    // Stored before the send attempt, so the entry exists even when sending fails.
    data_manager::put_sms_code(phone,
                               {code, std::nullopt, now_seconds() + kSmsCodeLifetimeSeconds});
    common::log_line("📱 注册验证码已生成: 手机号 " + phone);
    const sms_service::SmsResult sent = sms_service::send_sms_verification(phone, code, "5");
    // The SMS service's ok flag and message go back to the client as they are.
    return web::json_message(sent.ok, sent.message);
  } catch (const std::exception& error) {
    // Logged with its text and answered as a 500.
    common::log_line(std::string("❌ 注册发送验证码异常: ") + error.what());
    return web::json_message(false, std::string("服务器错误: ") + error.what(), 500);
  }
}

// Under codes_lock: the refusal message for the number's code, or the empty text when it
// matches (the entry stays until the account exists). Any code for the number serves.
std::string registration_code_refusal(const std::string& phone, const std::string& code) {
  // The time is read before the lock is taken; the lock covers only the registry lookup and erase.
  const double now = now_seconds();
  std::lock_guard<std::mutex> lock(data_manager::codes_lock());
  auto& codes = data_manager::sms_codes();
  const auto found = codes.find(phone);
  // No entry for the number: either no code was sent, or the entry was taken by a finished
  // registration or erased as expired.
  if (found == codes.end()) return "验证码不存在或已过期";
  if (now > found->second.expires_at) {
    // The expired entry is erased here, so a second try gets the not-found message instead.
    codes.erase(found);
    return "验证码已过期";
  }
  // A wrong code leaves the entry in place, so a retry with the right code still works until
  // expiry.
  if (found->second.code != code) return "验证码错误";
  return "";
}

// The form values after read_registration; every one except the password is trimmed.
struct Registration {
  std::string phone;
  std::string code;
  std::string password;
  std::string organization;
  std::string name;
  std::string username;
};

Registration read_registration(const Json& body) {
  Registration form;
  form.phone = trim_white_space(text_or_empty(body, "phone"));
  // value_as_text also accepts a numeric code: {"code": 123456} gives the text "123456", which is
  // then compared with the stored code.
  form.code = trim_white_space(value_as_text(body, "code"));
  // The password keeps its white space exactly as typed.
  form.password = text_or_empty(body, "password");
  form.organization = trim_white_space(text_or_empty(body, "organization"));
  form.name = trim_white_space(text_or_empty(body, "name"));
  form.username = trim_white_space(text_or_empty(body, "username"));
  // An empty name falls back to the phone; an empty phone is refused by the form check that
  // follows.
  if (form.name.empty()) form.name = form.phone;
  return form;
}

// The refusal message of the checks made before the code is looked at, or the empty text.
std::string registration_form_refusal(const Registration& form) {
  // These checks need no store or registry access, so they run first.
  if (form.phone.empty() || form.code.empty() || form.password.empty()) {
    return "手机号、验证码和密码不能为空";
  }
  if (form.organization.empty()) return "请填写学校名称或行业类型";
  if (!sms_service::verify_phone_format(form.phone)) return "手机号格式不正确";
  return "";
}

// POST /api/register: creates a teacher account for a number proven by its SMS code.
web::Response register_teacher(web::Request& request) {
  try {
    Registration form = read_registration(body_object(request));
    std::string refusal = registration_form_refusal(form);
    // Each later check runs only while no refusal has been set: the code is looked up only for a
    // complete form, and the registered-number scan runs only after a matching code.
    if (refusal.empty()) refusal = registration_code_refusal(form.phone, form.code);
    if (refusal.empty() && phone_is_registered(form.phone)) refusal = "该手机号已注册";
    if (!refusal.empty()) return web::json_message(false, refusal);
    // Without a user name, the phone number becomes the user name.
    if (form.username.empty()) {
      form.username = form.phone;
    } else if (username_is_taken(form.username)) {
      return web::json_message(false, "用户名已存在");
    }
    data_manager::NewTeacherAccount account;
    account.username = form.username;
    account.password = form.password;
    account.name = form.name;
    account.phone = form.phone;
    account.organization = form.organization;
    account.user_key = new_user_key();
    const data_manager::StoreResult created = data_manager::create_teacher_account(account);
    // A store failure is answered as a 500 with the store's own message, and the code stays for a
    // retry.
    if (!created.ok) return web::json_message(false, created.message, 500);
    // The code is removed only once the account exists.
    data_manager::take_sms_code(form.phone);
    return web::json_response(
        {{"success", true}, {"message", "注册成功"}, {"username", form.username}});
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ 注册异常: ") + error.what());
    return web::json_message(false, std::string("服务器错误: ") + error.what(), 500);
  }
}

}  // namespace

void register_registration_routes(web::Router& router) {
  router.post("/api/register/send-code", send_registration_code);
  router.post("/api/register", register_teacher);
}

}  // namespace accounts
