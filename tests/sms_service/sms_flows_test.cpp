// Password reset and registration over HTTP, end to end through the local test gateway.

#include <gtest/gtest.h>

#include <regex>

#include "accounts/api_helpers.h"
#include "sms_service/gateway_protocol.h"
#include "sms_service/test_gateway.h"
#include "support/temporary_folder.h"

namespace {

using accounts_test::body_of;
using accounts_test::HttpClient;
using accounts_test::HttpResponse;
using accounts_test::Json;
using accounts_test::post;

constexpr const char* kGatewayName = "sms-gateway.test";
// A distinctive value lets ResetRunsEndToEnd search the server output for any trace of it.
constexpr const char* kSecretKey = "k3y$ecret-NEVER-LOGGED";

// The server gets these through its environment; tests also rebuild expected bodies from them. The
// gateway address is added in SetUp.
sms_service::GatewaySettings server_gateway_settings() {
  sms_service::GatewaySettings settings;
  settings.ec_name = "测试学校";
  settings.ap_id = "classroom";
  settings.secret_key = kSecretKey;
  settings.sign_template = "SIGN0001";
  settings.verify_template_id = "fedcba9876543210fedcba9876543210";
  return settings;
}

class SmsFlowTest : public accounts_test::ServerTest {
 protected:
  SmsFlowTest()
      : certificate_(sms_test::make_certificate(folder_.path(), kGatewayName)),
        gateway_(certificate_) {}

  // Every SMS variable is set before start_server so the started process sees it, pointing it at
  // the local gateway and its certificate. Two teachers are then made: frank with a phone and
  // nophone without.
  void SetUp() override {
    const sms_service::GatewaySettings settings = server_gateway_settings();
    server_.set_environment("SMS_EC_NAME", settings.ec_name);
    server_.set_environment("SMS_AP_ID", settings.ap_id);
    server_.set_environment("SMS_SECRET_KEY", settings.secret_key);
    server_.set_environment("SMS_SIGN_TEMPLATE", settings.sign_template);
    server_.set_environment("SMS_VERIFY_TEMPLATE_ID", settings.verify_template_id);
    server_.set_environment("SMS_API_URL", gateway_.url());
    server_.set_environment("SMS_CA_FILE", certificate_.certificate_file.string());
    server_.set_environment("SMS_TLS_NAME", kGatewayName);
    server_.set_environment("SMS_TIMEOUT_SECONDS", "10");
    start_server();
    create_teacher("frank", "frank-pass", {{"phone", "13811110000"}});
    create_teacher("nophone", "nophone-pass");
  }

  // Moves time forward through client_, so expiry tests need not really wait.
  void advance_clock_by(double seconds) { accounts_test::advance_clock(client_, seconds); }

  // The code of the latest submission the gateway received.
  std::string last_code() {
    const auto requests = gateway_.requests();
    // Returns empty when nothing was submitted; otherwise it reads only sends that reached the
    // gateway.
    if (requests.empty()) return "";
    return sms_test::submitted_code(requests.back());
  }

  Json send_reset_code(const std::string& username, const std::string& phone) {
    return post(client_, "/api/account/sms/send-code", {{"username", username}, {"phone", phone}});
  }

  Json verify(const std::string& username, const std::string& phone, const std::string& code) {
    return post(client_, "/api/account/sms/verify-code",
                {{"username", username}, {"phone", phone}, {"code", code}});
  }

  Json reset(const std::string& username, const std::string& phone, const std::string& password,
             const std::string& token) {
    return post(client_, "/api/account/sms/reset-password",
                {{"username", username},
                 {"phone", phone},
                 {"new_password", password},
                 {"reset_token", token}});
  }

  test_support::TemporaryFolder folder_;
  sms_test::Certificate certificate_;
  sms_test::TestGateway gateway_;
  HttpClient client_ = HttpClient(server_.port());
};

// Comparing whole objects against these two fields also proves no extra field, such as the code,
// is returned.
Json message(bool success, const std::string& text) {
  return {{"success", success}, {"message", text}};
}

// An unknown user, a number that is not the account's, an account without a phone, a malformed
// number and a missing phone are each refused before any submission.
TEST_F(SmsFlowTest, ResetRefusesNumbersThatAreNotTheAccounts) {
  EXPECT_EQ(send_reset_code("frank", "13811110001"), message(false, "手机号与账号不匹配"));
  EXPECT_EQ(send_reset_code("nophone", "13811110000"), message(false, "手机号与账号不匹配"));
  EXPECT_EQ(send_reset_code("ghost", "13811110000"), message(false, "用户不存在"));
  EXPECT_EQ(send_reset_code("frank", "1381111000"), message(false, "手机号格式不正确"));
  EXPECT_EQ(send_reset_code("frank", ""), message(false, "请提供用户名和手机号"));
  EXPECT_TRUE(gateway_.requests().empty());
}

// Shows the full reset path. The code travels only to the gateway, never in the HTTP answer. A new
// send replaces the old code. A successful verify consumes the code and returns a 32-hex token,
// which is bound to the account and works once.
TEST_F(SmsFlowTest, ResetRunsEndToEnd) {
  const HttpResponse first = client_.post_json(
      "/api/account/sms/send-code", Json{{"username", "frank"}, {"phone", "13811110000"}}.dump());
  EXPECT_EQ(body_of(first), message(true, "验证码已发送到13811110000"));
  const std::string first_code = last_code();
  // The raw body is searched, so the code cannot leak in any form.
  EXPECT_EQ(first.body.find(first_code), std::string::npos);
  ASSERT_EQ(gateway_.requests().size(), 1u);
  EXPECT_EQ(gateway_.requests()[0].body,
            sms_service::submit_body(server_gateway_settings(), "13811110000", first_code));

  send_reset_code("frank", "13811110000");
  const std::string code = last_code();
  // Two sends can draw the same code, so the stale-code check applies only when they differ.
  if (code != first_code) {
    EXPECT_EQ(verify("frank", "13811110000", first_code), message(false, "验证码不正确"));
  }
  // The right code under another account is refused without consuming it, since frank's verify
  // below still succeeds.
  EXPECT_EQ(verify("nophone", "13811110000", code), message(false, "验证码不正确"));
  const Json verified = verify("frank", "13811110000", code);
  ASSERT_EQ(verified["success"], true) << verified.dump();
  EXPECT_EQ(verified["message"], "验证码验证成功");
  const std::string token = verified["reset_token"];
  EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{32}")));
  EXPECT_EQ(verify("frank", "13811110000", code), message(false, "验证码不存在或已过期"));

  // A short password and a mismatched user are both refused without using up the token, because
  // the third call with it still succeeds.
  EXPECT_EQ(reset("frank", "13811110000", "12345", token), message(false, "密码长度至少为6位"));
  EXPECT_EQ(reset("nophone", "13811110000", "brand-new", token), message(false, "用户信息不匹配"));
  EXPECT_EQ(reset("frank", "13811110000", "brand-new", token), message(true, "密码重置成功"));
  EXPECT_EQ(reset("frank", "13811110000", "brand-new", token), message(false, "重置令牌无效"));

  HttpClient frank = new_client();
  EXPECT_EQ(test_support::sign_in_teacher(frank, "frank", "brand-new")["success"], true);
  // The output must hold neither the code nor the secret, yet it does record the phone number.
  const std::string output = server_.output();
  EXPECT_EQ(output.find(code), std::string::npos);
  EXPECT_EQ(output.find(kSecretKey), std::string::npos);
  EXPECT_NE(output.find("13811110000"), std::string::npos);
}

// 301 seconds is enough to expire a code and 601 a token. The first late use reports the expiry
// and removes the entry, so a second use finds nothing.
TEST_F(SmsFlowTest, CodesAndTokensExpire) {
  send_reset_code("frank", "13811110000");
  advance_clock_by(301);
  EXPECT_EQ(verify("frank", "13811110000", last_code()), message(false, "验证码已过期"));
  EXPECT_EQ(verify("frank", "13811110000", last_code()), message(false, "验证码不存在或已过期"));

  send_reset_code("frank", "13811110000");
  const std::string token = verify("frank", "13811110000", last_code()).value("reset_token", "");
  ASSERT_FALSE(token.empty());
  advance_clock_by(601);
  EXPECT_EQ(reset("frank", "13811110000", "brand-new", token), message(false, "重置令牌已过期"));
  EXPECT_EQ(reset("frank", "13811110000", "brand-new", token), message(false, "重置令牌无效"));
}

// Registration shows several rules. The phone is trimmed of spaces. A registration code does not
// pass the reset verify even when the username equals the phone. Empty name and username both
// default to the phone. A successful registration consumes the code and marks the number as
// registered.
TEST_F(SmsFlowTest, RegistrationRunsEndToEnd) {
  const std::string phone = "13922220000";
  EXPECT_EQ(post(client_, "/api/register/send-code", {{"phone", " " + phone + " "}}),
            message(true, "验证码已发送到" + phone));
  const std::string code = last_code();
  EXPECT_EQ(verify(phone, phone, code), message(false, "验证码不正确"));

  // 100000 is used as the wrong code unless it is the real one, so the wrong code can never match.
  Json form = {{"phone", phone},  {"code", code == "100000" ? "100001" : "100000"},
               {"password", "1"}, {"organization", "实验中学"},
               {"name", ""},      {"username", ""}};
  // A wrong code does not consume the real one; the next post with it succeeds.
  EXPECT_EQ(post(client_, "/api/register", form), message(false, "验证码错误"));
  form["code"] = code;
  EXPECT_EQ(post(client_, "/api/register", form),
            Json({{"success", true}, {"message", "注册成功"}, {"username", phone}}));

  const Json stored = stored_teacher(phone);
  EXPECT_EQ(stored["name"], phone);
  EXPECT_EQ(stored["phone"], phone);
  EXPECT_EQ(stored["organization"], "实验中学");
  EXPECT_EQ(stored["role"], "teacher");
  EXPECT_TRUE(std::regex_match(stored["user_key"].get<std::string>(), std::regex("[0-9a-f]{32}")));
  // Registration also creates a templates folder named after the new username.
  EXPECT_TRUE(std::filesystem::is_directory(server_.home() / "templates" / phone));

  HttpClient teacher = new_client();
  EXPECT_EQ(test_support::sign_in_teacher(teacher, phone, "1")["success"], true);
  // Registration accepted the one-character password, but a later change still enforces six
  // characters.
  EXPECT_EQ(post(teacher, "/api/account/password",
                 {{"old_password", "1"}, {"new_password", "12345"}, {"confirm_password", "12345"}}),
            message(false, "新密码长度至少为6位"));

  EXPECT_EQ(post(client_, "/api/register", form), message(false, "验证码不存在或已过期"));
  EXPECT_EQ(post(client_, "/api/register/send-code", {{"phone", phone}}),
            message(false, "该手机号已注册"));
}

TEST_F(SmsFlowTest, RegistrationRefusals) {
  struct Case {
    std::string target;
    Json body;
    std::string message;
  };
  // Each refusal comes before any submission. The last case is a well-formed request for a number
  // that was never sent a code.
  const std::vector<Case> cases = {
      {"/api/register/send-code", {{"phone", "  "}}, "手机号不能为空"},
      {"/api/register/send-code", {{"phone", "12345678901"}}, "手机号格式不正确"},
      {"/api/register/send-code", {{"phone", "13811110000"}}, "该手机号已注册"},
      {"/api/register",
       {{"phone", "13933330000"}, {"code", ""}, {"password", "p"}, {"organization", "o"}},
       "手机号、验证码和密码不能为空"},
      {"/api/register",
       {{"phone", "13933330000"}, {"code", "123456"}, {"password", "p"}, {"organization", " "}},
       "请填写学校名称或行业类型"},
      {"/api/register",
       {{"phone", "1393333000"}, {"code", "123456"}, {"password", "p"}, {"organization", "o"}},
       "手机号格式不正确"},
      {"/api/register",
       {{"phone", "13933330000"}, {"code", "123456"}, {"password", "p"}, {"organization", "o"}},
       "验证码不存在或已过期"},
  };
  for (const Case& item : cases) {
    EXPECT_EQ(post(client_, item.target, item.body), message(false, item.message))
        << item.body.dump();
  }
  EXPECT_TRUE(gateway_.requests().empty());

  // With a valid code, an explicit username that already exists is still refused.
  post(client_, "/api/register/send-code", {{"phone", "13933330000"}});
  Json form = {{"phone", "13933330000"},
               {"code", last_code()},
               {"password", "p"},
               {"organization", "o"},
               {"username", "frank"}};
  EXPECT_EQ(post(client_, "/api/register", form), message(false, "用户名已存在"));
}

// A reset code held for frank's number does not open registration; the number is refused as
// already registered.
TEST_F(SmsFlowTest, AResetCodeCannotRegisterARegisteredNumber) {
  send_reset_code("frank", "13811110000");
  const Json form = {{"phone", "13811110000"},
                     {"code", last_code()},
                     {"password", "p"},
                     {"organization", "o"},
                     {"username", "frank2"}};
  EXPECT_EQ(post(client_, "/api/register", form), message(false, "该手机号已注册"));
}

// The gateway records the request before sending the failure, so last_code still finds the code,
// and the test can check it is absent from the answer. Both send paths relay the gateway's
// message.
TEST_F(SmsFlowTest, AFailedSubmissionAnswersTheGatewayMessageWithoutTheCode) {
  gateway_.answer_with(200, R"({"rspcod": "IllegalMac", "success": false})");
  const HttpResponse answer = client_.post_json(
      "/api/account/sms/send-code", Json{{"username", "frank"}, {"phone", "13811110000"}}.dump());
  EXPECT_EQ(body_of(answer), message(false, "短信发送失败: IllegalMac"));
  EXPECT_EQ(answer.body.find(last_code()), std::string::npos);
  const Json registration = post(client_, "/api/register/send-code", {{"phone", "13944440000"}});
  EXPECT_EQ(registration, message(false, "短信发送失败: IllegalMac"));
}

// A server started without any SMS settings refuses with the fixed unconfigured message.
TEST(SmsWithoutGateway, SendingFailsClearly) {
  test_support::ServerProcess server;
  ASSERT_TRUE(server.start()) << server.output();
  HttpClient client(server.port());
  EXPECT_EQ(post(client, "/api/register/send-code", {{"phone", "13955550000"}}),
            message(false, "发送失败: 短信网关未配置 (缺少 SMS_API_URL)"));
}

}  // namespace
