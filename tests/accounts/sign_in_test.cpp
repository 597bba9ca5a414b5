// Captcha, teacher sign-in with its lock-out, who is signed in, sign-out and the administrator
// test, over HTTP against the real server.

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <regex>

#include "accounts/api_helpers.h"
#include "common/crypto.h"
#include "web/session_cookie.h"

namespace accounts_test {
namespace {

namespace asio = boost::asio;

constexpr const char* kPassword = test_support::kDefaultTeacherPassword;

// POSTs JSON from another loopback source address, so the server sees another client. The
// exchange is written by hand: Beast's HTTP templates must not be instantiated in test code,
// whose support library is built with another Beast string-view setting than the server code.
Json post_from(const std::string& source, unsigned short port, const std::string& target,
               const Json& body) {
  asio::io_context context;
  asio::ip::tcp::socket socket(context);
  socket.open(asio::ip::tcp::v4());
  socket.bind({asio::ip::make_address(source), 0});
  socket.connect({asio::ip::address_v4::loopback(), port});
  const std::string text = body.dump();
  const std::string request = "POST " + target +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                              "Content-Type: application/json\r\nContent-Length: " +
                              std::to_string(text.size()) + "\r\n\r\n" + text;
  asio::write(socket, asio::buffer(request));
  std::string answer;
  boost::system::error_code error;
  asio::read(socket, asio::dynamic_buffer(answer), error);  // until the server closes
  const std::size_t body_start = answer.find("\r\n\r\n");
  if (body_start == std::string::npos) return nullptr;
  return Json::parse(answer.substr(body_start + 4), nullptr, false);
}

class SignInTest : public ServerTest {
 protected:
  void SetUp() override { start_server(); }

  // A fresh captcha: its token and code.
  std::pair<std::string, std::string> captcha() {
    HttpClient client = new_client();
    const Json answer = body_of(client.get("/api/captcha"));
    return {answer.value("token", ""), answer.value("test_code", "")};
  }

  Json sign_in_body(const std::string& username, const std::string& password) {
    const auto [token, code] = captcha();
    return {{"username", username},
            {"password", password},
            {"captcha_token", token},
            {"captcha_code", code}};
  }

  // One sign-in attempt with a fresh captcha from 127.0.0.1; gives the message (or "ok").
  std::string attempt(const std::string& username, const std::string& password) {
    HttpClient client = new_client();
    const Json answer = post(client, "/api/login/teacher", sign_in_body(username, password));
    return answer.value("success", false) ? "ok" : answer.value("message", "");
  }

  std::string attempt_from(const std::string& source, const std::string& username,
                           const std::string& password) {
    const Json answer =
        post_from(source, server_.port(), "/api/login/teacher", sign_in_body(username, password));
    return answer.value("success", false) ? "ok" : answer.value("message", "");
  }

  void add_stored_teacher(const Json& record) {
    const auto file = server_.home() / "data" / "accounts.json";
    Json accounts = common::read_json_file(file);
    accounts["teachers"].push_back(record);
    common::write_json_file(file, accounts);
  }
};

TEST_F(SignInTest, CaptchaAnswerCarriesTokenPngAndTestCode) {
  HttpClient client = new_client();
  const HttpResponse response = client.get("/api/captcha");
  ASSERT_EQ(response.status, 200);
  const Json answer = body_of(response);
  std::vector<std::string> keys;
  for (const auto& item : answer.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"success", "token", "image", "test_code"}));
  EXPECT_TRUE(std::regex_match(answer["token"].get<std::string>(), std::regex("[0-9a-f]{32}")));
  EXPECT_TRUE(std::regex_match(answer["test_code"].get<std::string>(), std::regex("[0-9]{4}")));
  const std::string image = answer["image"];
  const std::string prefix = "data:image/png;base64,";
  ASSERT_EQ(image.rfind(prefix, 0), 0u);
  std::string png;
  ASSERT_TRUE(common::base64_decode(image.substr(prefix.size()), png));
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  const auto big_endian = [&png](std::size_t at) {
    return (static_cast<unsigned char>(png[at]) << 24) |
           (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(big_endian(16), 160u);
  EXPECT_EQ(big_endian(20), 60u);
  EXPECT_NE(body_of(client.get("/api/captcha"))["token"], answer["token"]);
}

TEST_F(SignInTest, AdministratorSignInAnswerAndCurrentTeacher) {
  HttpClient client = new_client();
  const Json answer = test_support::sign_in_teacher(client, kAdmin, kPassword);
  EXPECT_EQ(answer, Json::parse(R"({"success": true, "user": {"type": "teacher",
      "username": "teach", "name": "教师", "subject": "语文", "role": "admin",
      "isAdmin": true}})"));
  const HttpResponse current = client.get("/api/current");
  EXPECT_EQ(current.status, 200);
  EXPECT_EQ(body_of(current), Json::parse(R"({"success": true, "teacher": "teach",
      "name": "教师", "role": "admin", "subject": "语文"})"));
  EXPECT_NE(server_.output().find("✅ Web登录成功: teach (角色: admin)"), std::string::npos);
  EXPECT_EQ(server_.output().find(kPassword), std::string::npos);
}

TEST_F(SignInTest, EachCaptchaServesOneAttempt) {
  Json body = sign_in_body(kAdmin, kPassword);
  HttpClient client = new_client();
  EXPECT_EQ(post(client, "/api/login/teacher", body).value("success", false), true);
  EXPECT_EQ(post(client, "/api/login/teacher", body)["message"], "验证码不存在或已过期");

  body = sign_in_body(kAdmin, kPassword);
  const std::string right_code = body["captcha_code"];
  body["captcha_code"] = right_code == "0000" ? "1111" : "0000";
  EXPECT_EQ(post(client, "/api/login/teacher", body)["message"], "验证码不正确");
  body["captcha_code"] = right_code;
  EXPECT_EQ(post(client, "/api/login/teacher", body)["message"], "验证码不存在或已过期");

  body = sign_in_body(kAdmin, kPassword);
  body.erase("captcha_token");
  EXPECT_EQ(post(client, "/api/login/teacher", body)["message"], "验证码不存在或已过期");
}

TEST_F(SignInTest, AnEmptyPasswordLeavesTheCaptchaUsable) {
  HttpClient client = new_client();
  Json body = sign_in_body(kAdmin, "");
  EXPECT_EQ(post(client, "/api/login/teacher", body)["message"], "用户名和密码不能为空");
  body["password"] = kPassword;
  EXPECT_EQ(post(client, "/api/login/teacher", body).value("success", false), true);
}

TEST_F(SignInTest, ACaptchaExpiresAfterFiveMinutes) {
  HttpClient client = new_client();
  const Json fresh = sign_in_body(kAdmin, kPassword);
  advance_clock(client, 299);
  EXPECT_EQ(post(client, "/api/login/teacher", fresh).value("success", false), true);
  const Json old = sign_in_body(kAdmin, kPassword);
  advance_clock(client, 301);
  EXPECT_EQ(post(client, "/api/login/teacher", old)["message"], "验证码已过期");
}

TEST_F(SignInTest, FiveWrongPasswordsBlockOneAddressForFifteenMinutes) {
  for (int failure = 0; failure < 5; ++failure) {
    EXPECT_EQ(attempt(kAdmin, "wrong-password"), "用户名或密码错误");
  }
  EXPECT_EQ(attempt(kAdmin, kPassword), "登录失败次数过多，请15分钟后再试");
  EXPECT_EQ(attempt_from("127.0.0.2", kAdmin, kPassword), "ok");

  // A refusal during the block does not extend it.
  HttpClient client = new_client();
  advance_clock(client, 600);
  EXPECT_EQ(attempt(kAdmin, kPassword), "登录失败次数过多，请15分钟后再试");
  advance_clock(client, 301);
  EXPECT_EQ(attempt(kAdmin, kPassword), "ok");

  // After a success the count starts from nothing again.
  for (int failure = 0; failure < 4; ++failure) attempt(kAdmin, "wrong-password");
  EXPECT_EQ(attempt(kAdmin, kPassword), "ok");
}

TEST_F(SignInTest, AfterTheBlockTheCountStartsAgain) {
  for (int failure = 0; failure < 5; ++failure) attempt(kAdmin, "wrong-password");
  HttpClient client = new_client();
  advance_clock(client, 901);
  EXPECT_EQ(attempt(kAdmin, "wrong-password"), "用户名或密码错误");
  EXPECT_EQ(attempt(kAdmin, "wrong-password"), "用户名或密码错误");
  EXPECT_EQ(attempt(kAdmin, kPassword), "ok");
}

TEST_F(SignInTest, OnlyWrongPasswordsCount) {
  for (int failure = 0; failure < 4; ++failure) attempt(kAdmin, "wrong-password");
  HttpClient client = new_client();
  for (int refusal = 0; refusal < 3; ++refusal) {
    Json body = sign_in_body(kAdmin, "wrong-password");
    body["captcha_code"] = "x";
    EXPECT_EQ(post(client, "/api/login/teacher", body)["message"], "验证码不正确");
    EXPECT_EQ(attempt(kAdmin, ""), "用户名和密码不能为空");
  }
  EXPECT_EQ(attempt("nobody-here", "wrong-password"), "用户名或密码错误");
  EXPECT_EQ(attempt(kAdmin, kPassword), "登录失败次数过多，请15分钟后再试");
  EXPECT_EQ(attempt_from("127.0.0.3", kAdmin, "wrong-password"), "用户名或密码错误");
  EXPECT_EQ(attempt_from("127.0.0.3", kAdmin, kPassword), "ok");
}

TEST_F(SignInTest, TwoClientsStaySignedInAsTwoTeachers) {
  create_teacher("alice", "alice-pass", {{"name", "Alice"}});
  HttpClient first = signed_in(kAdmin, kPassword);
  HttpClient second = signed_in("alice", "alice-pass");
  EXPECT_EQ(body_of(first.get("/api/current"))["teacher"], kAdmin);
  EXPECT_EQ(body_of(second.get("/api/current"))["teacher"], "alice");

  const HttpResponse signed_out = first.request("POST", "/api/logout");
  EXPECT_EQ(body_of(signed_out), Json::parse(R"({"success": true, "message": "退出登录成功"})"));
  const HttpResponse after = first.get("/api/current");
  EXPECT_EQ(after.status, 401);
  EXPECT_EQ(body_of(after), Json::parse(R"({"success": false, "message": "未登录"})"));
  EXPECT_EQ(body_of(second.get("/api/current"))["teacher"], "alice");
  EXPECT_NE(server_.output().find("✅ 用户退出登录: teach"), std::string::npos);

  HttpClient nobody = new_client();
  EXPECT_EQ(body_of(nobody.request("POST", "/api/logout"))["message"], "退出登录成功");
}

TEST_F(SignInTest, ASessionCookieThatFailsItsSignatureIsIgnored) {
  HttpClient client = signed_in(kAdmin, kPassword);
  const std::string cookie = client.cookies().at(web::kSessionCookieName);
  std::string altered = cookie;
  altered.back() = altered.back() == '0' ? '1' : '0';
  const std::string forged =
      web::sign_session(Json{{"current_teacher", kAdmin}}, "a key the server never had");
  HttpClient raw = new_client();
  const std::string name = web::kSessionCookieName;
  EXPECT_EQ(raw.get("/api/current", {{"Cookie", name + "=" + cookie}}).status, 200);
  for (const std::string& value : {altered, forged, std::string("garbage")}) {
    EXPECT_EQ(raw.get("/api/current", {{"Cookie", name + "=" + value}}).status, 401) << value;
    EXPECT_EQ(raw.get("/api/account/check-admin", {{"Cookie", name + "=" + value}}).status, 401);
  }
}

TEST_F(SignInTest, TheSessionCookieIsHttpOnlyAndSameSiteLax) {
  HttpClient client = new_client();
  client.keep_cookies(true);
  const auto [token, code] = captcha();
  const HttpResponse answer = client.post_json("/api/login/teacher", Json{{"username", kAdmin},
                                                                          {"password", kPassword},
                                                                          {"captcha_token", token},
                                                                          {"captcha_code", code}}
                                                                         .dump());
  const std::string set_cookie = answer.header("Set-Cookie");
  EXPECT_NE(set_cookie.find("HttpOnly"), std::string::npos) << set_cookie;
  EXPECT_NE(set_cookie.find("SameSite=Lax"), std::string::npos) << set_cookie;
}

TEST_F(SignInTest, ALegacyClearTextPasswordIsHashedAtFirstSignIn) {
  add_stored_teacher({{"username", "legacy"}, {"password", "Clear-Text-1"}, {"name", "旧账号"}});
  EXPECT_EQ(attempt("legacy", "clear-text-1"), "用户名或密码错误");
  EXPECT_TRUE(stored_teacher("legacy").contains("password"));

  HttpClient client = new_client();
  const Json answer = test_support::sign_in_teacher(client, "legacy", "Clear-Text-1");
  EXPECT_EQ(answer["user"], Json::parse(R"({"type": "teacher", "username": "legacy",
      "name": "旧账号", "subject": "未设置", "role": "teacher"})"));
  const Json stored = stored_teacher("legacy");
  EXPECT_FALSE(stored.contains("password"));
  EXPECT_EQ(stored["password_hash"].get<std::string>().rfind("pbkdf2:sha256:", 0), 0u);
  EXPECT_EQ(attempt("legacy", "Clear-Text-1"), "ok");
}

TEST_F(SignInTest, SnapshotDefaultsFollowTheRecord) {
  add_stored_teacher({{"username", "bare"}, {"password", "bare-pass"}, {"subject", ""}});
  HttpClient client = new_client();
  const Json answer = test_support::sign_in_teacher(client, "bare", "bare-pass");
  EXPECT_EQ(answer["user"], Json::parse(R"({"type": "teacher", "username": "bare",
      "name": "bare", "subject": "", "role": "teacher"})"));
  EXPECT_EQ(body_of(client.get("/api/current")), Json::parse(R"({"success": true,
      "teacher": "bare", "name": "bare", "role": "teacher", "subject": ""})"));
  EXPECT_EQ(body_of(client.get("/api/account/check-admin")),
            Json::parse(R"({"isAdmin": false, "username": "bare", "role": null})"));
}

TEST_F(SignInTest, AdministratorTestFollowsTheStoreOnEveryRequest) {
  HttpClient nobody = new_client();
  const HttpResponse refused = nobody.get("/api/account/check-admin");
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(body_of(refused), Json::parse(R"({"isAdmin": false, "message": "未登录"})"));
  EXPECT_EQ(body_of(admin_->get("/api/account/check-admin")),
            Json::parse(R"({"isAdmin": true, "username": "teach", "role": "admin"})"));

  create_teacher("bob", "bob-pass");
  HttpClient bob = signed_in("bob", "bob-pass");
  EXPECT_EQ(body_of(bob.get("/api/account/check-admin")),
            Json::parse(R"({"isAdmin": false, "username": "bob", "role": "teacher"})"));
  ASSERT_EQ(body_of(admin_->request("DELETE", "/api/admin/teachers/bob"))["success"], true);
  EXPECT_EQ(body_of(bob.get("/api/account/check-admin")),
            Json::parse(R"({"isAdmin": null, "username": "bob", "role": "unknown"})"));
  const HttpResponse current = bob.get("/api/current");
  EXPECT_EQ(current.status, 404);
  EXPECT_EQ(body_of(current)["message"], "用户不存在");
}

}  // namespace
}  // namespace accounts_test
