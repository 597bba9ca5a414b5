#include <exception>
#include <optional>
#include <string>

#include "accounts/captcha_image.h"
#include "accounts/route_groups.h"
#include "accounts/sign_in_guard.h"
#include "common/crypto.h"
#include "common/logging.h"

namespace accounts {

namespace {

constexpr int kCodeLength = 4;

// Four decimal digits, each drawn on its own from the secure source (leading zeros possible).
std::string random_code() {
  std::string code;
  while (code.size() < kCodeLength) {
    const auto byte = static_cast<unsigned char>(common::random_bytes(1)[0]);
    if (byte < 250) code += static_cast<char>('0' + byte % 10);
  }
  return code;
}

// 32 lower-case hexadecimal digits: a version-4 UUID without its hyphens.
std::string captcha_token() {
  std::string token;
  for (char character : common::uuid4()) {
    if (character != '-') token += character;
  }
  return token;
}

// The distorted picture, or the plain one when that fails; nothing when both fail.
std::optional<std::string> captcha_png(const std::string& code) {
  try {
    return draw_captcha_png(code);
  } catch (const std::exception& error) {
    common::log_line(
        std::string("⚠️ 自定义字体验证码生成失败，使用备用方法: ") +
        error.what());
  }
  try {
    return draw_plain_captcha_png(code);
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ 备用验证码也失败: ") + error.what());
  }
  return std::nullopt;
}

web::Response issue_captcha(web::Request&) {
  const std::string token = captcha_token();
  const std::string code = random_code();
  store_captcha(token, code);
  const std::optional<std::string> png = captcha_png(code);
  if (!png) return web::json_message(false, "验证码生成失败", 500);
  common::Json answer = {{"success", true},
                         {"token", token},
                         {"image", "data:image/png;base64," + common::base64_encode(*png)}};
#ifdef CLASSROOM_TEST_HOOKS
  answer["test_code"] = code;
#endif
  return web::json_response(answer);
}

}  // namespace

void register_captcha_routes(web::Router& router) { router.get("/api/captcha", issue_captcha); }

}  // namespace accounts
