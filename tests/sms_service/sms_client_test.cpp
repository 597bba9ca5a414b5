// The SMS gateway client against a local HTTPS gateway: the exact request, the reading of the
// answer, certificate checks, connection reuse and the time-out.

#include "sms_service/sms_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>

#include "common/crypto.h"
#include "common/folders.h"
#include "common/settings.h"
#include "sms_service/gateway_protocol.h"
#include "sms_service/gateway_settings.h"
#include "sms_service/test_gateway.h"
#include "sms_service/verification_codes.h"
#include "support/server_process.h"
#include "support/temporary_folder.h"

namespace {

using sms_service::GatewaySettings;
using sms_service::SmsClient;
using sms_service::SmsResult;

constexpr const char* kGatewayName = "sms-gateway.test";
constexpr const char* kPhone = "13812345678";

// Account fields used to build and check submission bodies; it sets no address, authority file or
// TLS name, which reachable_settings adds.
GatewaySettings account_settings() {
  GatewaySettings settings;
  settings.ec_name = "测试学校";
  settings.ap_id = "classroom";
  settings.secret_key = "k3y$ecret";
  settings.sign_template = "SIGN0001";
  settings.verify_template_id = "0123456789abcdef0123456789abcdef";
  // Set empty on purpose: the expected body still carries "addSerial": "" with an empty value.
  settings.add_serial = "";
  return settings;
}

class SmsClientTest : public ::testing::Test {
 protected:
  // The certificate is written into folder_ before the gateway that serves it is built, which
  // relies on the field order below.
  SmsClientTest()
      : certificate_(sms_test::make_certificate(folder_.path(), kGatewayName)),
        gateway_(certificate_) {}

  // Settings that reach the local gateway by number and verify it by name.
  GatewaySettings reachable_settings() {
    GatewaySettings settings = account_settings();
    settings.api_url = gateway_.url();
    settings.ca_file = certificate_.certificate_file.string();
    settings.tls_name = kGatewayName;
    // A generous limit keeps a slow machine from turning a normal exchange into a failure; the
    // time-out test uses 2 instead.
    settings.timeout_seconds = 10;
    return settings;
  }

  // Declared first so it exists when certificate_ is made inside it; moving it below would hand
  // make_certificate an unbuilt folder.
  test_support::TemporaryFolder folder_;
  sms_test::Certificate certificate_;
  sms_test::TestGateway gateway_;
};

// There are 900000 codes from 100000 to 999999, so 2000 uniform draws expect only about 2 repeats
// (2000² / 1800000 ≈ 2.2). Requiring more than 1900 distinct codes leaves wide room while still
// catching a fixed or narrow generator.
TEST(SmsCodes, AreSixDigitsWithoutLeadingZero) {
  std::set<std::string> seen;
  for (int round = 0; round < 2000; ++round) {
    const std::string code = sms_service::generate_sms_code();
    ASSERT_EQ(code.size(), 6u) << code;
    ASSERT_NE(code[0], '0') << code;
    ASSERT_TRUE(std::all_of(code.begin(), code.end(), ::isdigit)) << code;
    seen.insert(code);
  }
  EXPECT_GT(seen.size(), 1900u);
}

// The cases pin exactly 11 ASCII digits starting with 1, where a next digit of 3 or 9 passes and 0
// or 2 fails. Surrounding spaces are not trimmed, and a full-width digit is refused.
TEST(SmsCodes, PhoneFormat) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"13812345678", true},   {"19912345678", true},   {"1381234567", false},
      {"12812345678", false},  {"10812345678", false},  {"138123456789", false},
      {"2381234567a", false},  {"1381234567a", false},  {"", false},
      {" 13812345678", false}, {"13812345678 ", false}, {"１3812345678", false},
  };
  for (const auto& [phone, valid] : cases) {
    EXPECT_EQ(sms_service::verify_phone_format(phone), valid) << phone;
  }
}

TEST(SmsRequest, BodyIsTheExactBase64JsonText) {
  const GatewaySettings settings = account_settings();
  // params is itself JSON text, a one-element list, carried as a string, so its quotes appear
  // escaped inside the body.
  const std::string params = R"(["654321"])";
  const std::string mac =
      common::md5_hex(std::string("测试学校") + "classroom" + "k3y$ecret" +
                      "0123456789abcdef0123456789abcdef" + kPhone + params + "SIGN0001");
  const std::string expected =
      R"({"ecName": "\u6d4b\u8bd5\u5b66\u6821", "apId": "classroom", )"
      R"("templateId": "0123456789abcdef0123456789abcdef", "mobiles": "13812345678", )"
      R"("params": "[\"654321\"]", "sign": "SIGN0001", "addSerial": "", "mac": ")" +
      mac + R"("})";
  const std::string body = sms_service::submit_body(settings, kPhone, "654321");
  // Base64 must be unwrapped; a line-wrapped encoding would contain '\n'.
  EXPECT_EQ(body.find('\n'), std::string::npos);
  EXPECT_EQ(sms_test::decoded_body(body), expected);
  EXPECT_EQ(mac.size(), 32u);
}

// The recorded body must equal submit_body for the same account, so the client sends exactly what
// submit_body builds, to the path taken from api_url.
TEST_F(SmsClientTest, SubmitsToTheGatewayVerifiedByName) {
  SmsClient client(reachable_settings());
  const SmsResult result = client.send_verification_code(kPhone, "654321");
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.message, std::string("验证码已发送到") + kPhone);
  const auto requests = gateway_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/sms/tmpsubmit");
  EXPECT_EQ(requests[0].content_type, "application/json");
  EXPECT_EQ(requests[0].body, sms_service::submit_body(account_settings(), kPhone, "654321"));
  EXPECT_EQ(sms_test::submitted_code(requests[0]), "654321");
}

// The gateway counts accepted TCP connections, so three successful sends over one connection show
// the client keeps it open between calls.
TEST_F(SmsClientTest, ReusesItsConnection) {
  SmsClient client(reachable_settings());
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(client.send_verification_code(kPhone, "111111").ok);
  }
  EXPECT_EQ(gateway_.requests().size(), 3u);
  EXPECT_EQ(gateway_.connections(), 1);
}

// The cases fix the precedence. A status other than 200 fails whatever the body says. A true
// "success" wins over any rspcod. rspcod "success" alone is enough. With "success" false, the
// failure message carries rspcod, or a fallback text when rspcod is absent.
TEST_F(SmsClientTest, ReadsTheGatewayAnswer) {
  struct Case {
    int status;
    std::string body;
    bool ok;
    std::string message;
  };
  const std::vector<Case> cases = {
      {200, R"({"rspcod": "success"})", true, std::string("验证码已发送到") + kPhone},
      {200, R"({"success": true, "rspcod": "IllegalMac"})", true,
       std::string("验证码已发送到") + kPhone},
      {200, R"({"success": false})", false, "短信发送失败: 未知错误"},
      {200, R"({"rspcod": "IllegalMac", "success": false})", false, "短信发送失败: IllegalMac"},
      {500, R"({"rspcod": "success"})", false, "HTTP错误: 500"},
      {404, "not found", false, "HTTP错误: 404"},
  };
  SmsClient client(reachable_settings());
  for (const Case& item : cases) {
    // The new answer applies to later requests on the same gateway, so one client walks every case
    // over its kept connection.
    gateway_.answer_with(item.status, item.body);
    const SmsResult result = client.send_verification_code(kPhone, "222222");
    EXPECT_EQ(result.ok, item.ok) << item.body;
    EXPECT_EQ(result.message, item.message) << item.body;
  }
}

TEST_F(SmsClientTest, AnAnswerThatIsNotJsonFails) {
  gateway_.answer_with(200, "<html>busy</html>");
  SmsClient client(reachable_settings());
  const SmsResult result = client.send_verification_code(kPhone, "333333");
  EXPECT_FALSE(result.ok);
  // Only the message prefix is fixed; the rest is not pinned.
  EXPECT_EQ(result.message.rfind("发送失败: ", 0), 0u) << result.message;
}

// The TLS check must fail in three ways: an authority file for an unrelated certificate, the right
// authority with a name the certificate lacks, and an empty name, which leaves only the numeric
// address the certificate does not list.
TEST_F(SmsClientTest, RefusesAGatewayWithTheWrongCertificateOrName) {
  const sms_test::Certificate stranger = sms_test::make_certificate(folder_.path(), "other.test");
  GatewaySettings wrong_authority = reachable_settings();
  wrong_authority.ca_file = stranger.certificate_file.string();
  GatewaySettings wrong_name = reachable_settings();
  wrong_name.tls_name = "other.test";
  GatewaySettings numeric_only = reachable_settings();
  numeric_only.tls_name = "";
  for (const GatewaySettings& settings : {wrong_authority, wrong_name, numeric_only}) {
    SmsClient client(settings);
    const SmsResult result = client.send_verification_code(kPhone, "444444");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message.rfind("发送失败: ", 0), 0u) << result.message;
  }
  // The gateway records only parsed HTTP requests, so an empty list means every attempt stopped
  // before any request was sent.
  EXPECT_TRUE(gateway_.requests().empty());
}

TEST_F(SmsClientTest, RefusesABadNumberWithoutContactingTheGateway) {
  SmsClient client(reachable_settings());
  for (const char* phone : {"1381234567", "12812345678"}) {
    const SmsResult result = client.send_verification_code(phone, "555555");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "无效的手机号码格式");
  }
  // Zero accepted connections shows the format check runs before any network use.
  EXPECT_EQ(gateway_.connections(), 0);
}

TEST_F(SmsClientTest, AnUnconfiguredGatewayFailsClearly) {
  GatewaySettings settings = reachable_settings();
  settings.api_url = "";
  SmsClient client(settings);
  const SmsResult result = client.send_verification_code(kPhone, "666666");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "发送失败: 短信网关未配置 (缺少 SMS_API_URL)");
  EXPECT_EQ(gateway_.connections(), 0);
}

// silent accepts TCP but never completes TLS, while hold_request reads the request and never
// answers, so the limit must cover both the handshake and the wait for an answer. With a 2 s
// limit, the wait must be at least 1.9 s, allowing for clock granularity, and well under 10 s.
TEST(SmsTimeout, AGatewayThatNeverAnswersFailsAfterTheTimeOut) {
  test_support::TemporaryFolder folder;
  const sms_test::Certificate certificate = sms_test::make_certificate(folder.path(), kGatewayName);
  for (auto behaviour : {sms_test::Behaviour::hold_request, sms_test::Behaviour::silent}) {
    sms_test::TestGateway gateway(certificate, behaviour);
    GatewaySettings settings = account_settings();
    settings.api_url = gateway.url();
    settings.ca_file = certificate.certificate_file.string();
    settings.tls_name = kGatewayName;
    settings.timeout_seconds = 2;
    SmsClient client(settings);
    const auto started = std::chrono::steady_clock::now();
    const SmsResult result = client.send_verification_code(kPhone, "777777");
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message.rfind("发送失败: ", 0), 0u) << result.message;
    EXPECT_NE(result.message.find("timed out"), std::string::npos) << result.message;
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::seconds(10));
  }
}

// Switching the base folder to a temporary one and then restoring and reloading it keeps later
// tests on their usual settings.
TEST(SmsSettings, EnvironmentWinsOverTheSettingsFile) {
  test_support::TemporaryFolder folder;
  const std::filesystem::path previous = common::base_folder();
  common::set_base_folder(folder.path());
  test_support::write_text_file(folder.path() / "settings.json",
                                R"({"SMS_VERIFY_TEMPLATE_ID": "from-file", "SMS_AP_ID": "ap-file",
                                    "SMS_TIMEOUT_SECONDS": 7})");
  common::reload_settings();
  setenv("SMS_VERIFY_TEMPLATE_ID", "from-environment", 1);
  const GatewaySettings settings = sms_service::load_gateway_settings();
  // Unset before the second load, so the file value reappears and the variable does not leak into
  // other tests.
  unsetenv("SMS_VERIFY_TEMPLATE_ID");
  const GatewaySettings without_environment = sms_service::load_gateway_settings();
  common::set_base_folder(previous);
  common::reload_settings();

  EXPECT_EQ(settings.verify_template_id, "from-environment");
  EXPECT_EQ(settings.ap_id, "ap-file");
  EXPECT_EQ(settings.timeout_seconds, 7);
  // A key set in neither the environment nor the file stays empty.
  EXPECT_EQ(settings.ec_name, "");
  EXPECT_EQ(without_environment.verify_template_id, "from-file");
  // With ec name, secret key and sign all empty here, the mac reduces to the MD5 of "ap-file" +
  // "from-environment" + phone + ["123456"].
  const common::Json fields = sms_service::submit_fields(settings, kPhone, "123456");
  EXPECT_EQ(fields["templateId"], "from-environment");
  EXPECT_EQ(fields["mac"], common::md5_hex(std::string("ap-file") + "from-environment" + kPhone +
                                           R"(["123456"])"));
}

}  // namespace
