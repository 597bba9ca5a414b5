// Own profile and password over HTTP, and concurrent account changes that must not lose any.

#include <gtest/gtest.h>

#include <thread>

#include "accounts/api_helpers.h"

namespace accounts_test {
namespace {

// Each test gets its own started server with the administrator already signed in.
class ProfileTest : public ServerTest {
 protected:
  void SetUp() override { start_server(); }
};

TEST_F(ProfileTest, SignedInRoutesRefuseNobody) {
  HttpClient nobody = new_client();
  const std::vector<std::pair<std::string, std::string>> routes = {
      {"GET", "/api/account/profile"},
      {"POST", "/api/account/profile"},
      {"POST", "/api/account/password"},
  };
  for (const auto& [method, target] : routes) {
    // The same JSON body goes to every route, GET included, so the refusal cannot depend on the
    // body.
    const HttpResponse answer = send_json(nobody, method, target, {{"name", "x"}});
    EXPECT_EQ(answer.status, 401) << target;
    EXPECT_EQ(body_of(answer), Json::parse(R"({"success": false, "message": "未登录"})"));
  }
}

TEST_F(ProfileTest, TheProfileNeverCarriesPasswords) {
  create_teacher("carol", "carol-pass", {{"user_key", "carol-key"}, {"subject", "数学"}});
  HttpClient carol = signed_in("carol", "carol-pass");
  const Json answer = body_of(carol.get("/api/account/profile"));
  ASSERT_EQ(answer["success"], true);
  EXPECT_EQ(answer["profile"]["username"], "carol");
  EXPECT_EQ(answer["profile"]["user_key"], "carol-key");
  EXPECT_EQ(answer["profile"]["subject"], "数学");
  EXPECT_FALSE(answer["profile"].contains("password_hash"));
  EXPECT_FALSE(answer["profile"].contains("password"));
}

// Each invalid request must leave the stored record untouched, checked through the name, which
// stays "Dave".
TEST_F(ProfileTest, AnInvalidValueSavesNothing) {
  create_teacher("dave", "dave-pass", {{"name", "Dave"}});
  HttpClient dave = signed_in("dave", "dave-pass");
  struct Case {
    Json body;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{"name", "Changed"}, {"phone", "123"}}, "手机号格式不正确"},
      {{{"name", "Changed"}, {"email", "not-an-address"}}, "邮箱格式不正确"},
      {Json::object(), "没有提供数据"},
  };
  for (const Case& item : cases) {
    EXPECT_EQ(post(dave, "/api/account/profile", item.body),
              Json({{"success", false}, {"message", item.message}}));
  }
  EXPECT_EQ(stored_teacher("dave")["name"], "Dave");
  // A name that is not text fails with status 500, not with a validation message; rfind with
  // position 0 checks that the message starts with the prefix.
  const HttpResponse not_text =
      send_json(dave, "POST", "/api/account/profile", {{"name", Json::array()}});
  EXPECT_EQ(not_text.status, 500);
  EXPECT_EQ(body_of(not_text)["message"].get<std::string>().rfind("更新失败: ", 0), 0u);

  // The name is sent with spaces around it and is stored trimmed, as the next lines check.
  EXPECT_EQ(post(dave, "/api/account/profile",
                 {{"name", " 大卫 "},
                  {"subject", "物理"},
                  {"phone", "13700000000"},
                  {"email", "dave@school.example"}}),
            Json::parse(R"({"success": true, "message": "个人资料更新成功"})"));
  const Json stored = stored_teacher("dave");
  EXPECT_EQ(stored["name"], "大卫");
  EXPECT_EQ(stored["phone"], "13700000000");
  EXPECT_EQ(stored["email"], "dave@school.example");
  // An empty phone is accepted and clears the stored number.
  post(dave, "/api/account/profile", {{"phone", ""}});
  EXPECT_EQ(stored_teacher("dave")["phone"], "");
}

TEST_F(ProfileTest, PasswordChangeRules) {
  create_teacher("erin", "erin-pass");
  HttpClient erin = signed_in("erin", "erin-pass");
  struct Case {
    std::string old_password, new_password, confirm;
    std::string message;
  };
  // The cases run in order and only the last one succeeds, so "erin-pass" is still the old
  // password for every earlier case; the wrong-pass case shows the old password is checked only
  // after the new passwords pass their checks.
  const std::vector<Case> cases = {
      {"erin-pass", "", "", "请填写所有密码字段"},
      {"erin-pass", "abcdef", "abcdeg", "两次输入的新密码不一致"},
      {"erin-pass", "abcde", "abcde", "新密码长度至少为6位"},
      {"wrong-pass", "abcdef", "abcdef", "当前密码不正确"},
      {"erin-pass", "密码六个字符", "密码六个字符", "密码修改成功"},
  };
  for (const Case& item : cases) {
    const Json answer = post(erin, "/api/account/password",
                             {{"old_password", item.old_password},
                              {"new_password", item.new_password},
                              {"confirm_password", item.confirm}});
    EXPECT_EQ(answer["message"], item.message) << item.new_password;
  }
  // A fresh client signs in with the new password, which proves it was stored and not only
  // accepted.
  HttpClient again = new_client();
  EXPECT_EQ(test_support::sign_in_teacher(again, "erin", "密码六个字符")["success"], true);
}

// Many clients at once: account creations, profile edits and password changes all survive.
TEST_F(ProfileTest, ConcurrentChangesLoseNothing) {
  constexpr int kEditors = 6;
  constexpr int kCreators = 4;
  constexpr int kCreationsEach = 5;
  for (int editor = 0; editor < kEditors; ++editor) {
    create_teacher("editor" + std::to_string(editor), "start-pass");
  }
  // All clients sign in before any thread starts, so only the changes themselves run at the same
  // time.
  std::vector<HttpClient> editors;
  for (int editor = 0; editor < kEditors; ++editor) {
    editors.push_back(signed_in("editor" + std::to_string(editor), "start-pass"));
  }
  std::vector<HttpClient> creators;
  for (int creator = 0; creator < kCreators; ++creator) {
    // Each creator has its own administrator session rather than sharing one client between
    // threads.
    creators.push_back(signed_in(kAdmin, test_support::kDefaultTeacherPassword));
  }

  std::vector<std::thread> threads;
  for (int editor = 0; editor < kEditors; ++editor) {
    // Each editor thread uses only its own client and account; the vector is not resized after
    // threads start, so the references stay valid.
    threads.emplace_back([&editors, editor] {
      HttpClient& client = editors[editor];
      post(client, "/api/account/profile", {{"name", "名字" + std::to_string(editor)}});
      post(client, "/api/account/password",
           {{"old_password", "start-pass"},
            {"new_password", "final-pass"},
            {"confirm_password", "final-pass"}});
      // The subject is set after the password change, so the session must still work after
      // changing the password.
      post(client, "/api/account/profile", {{"subject", "科目" + std::to_string(editor)}});
    });
  }
  for (int creator = 0; creator < kCreators; ++creator) {
    threads.emplace_back([&creators, creator] {
      for (int round = 0; round < kCreationsEach; ++round) {
        post(creators[creator], "/api/admin/teachers",
             {{"username", "new" + std::to_string(creator) + "_" + std::to_string(round)},
              {"password", "p"}});
      }
    });
  }
  // All threads must finish before the file is read, or later writes would be missed.
  for (auto& thread : threads) thread.join();

  const Json accounts = common::read_json_file(server_.home() / "data" / "accounts.json");
  // One default administrator plus 6 editors plus 4*5 created teachers gives 27 records; a lost
  // concurrent write would lower the count.
  EXPECT_EQ(accounts["teachers"].size(), 1u + kEditors + kCreators * kCreationsEach);
  for (int editor = 0; editor < kEditors; ++editor) {
    const std::string username = "editor" + std::to_string(editor);
    const Json stored = stored_teacher(username);
    EXPECT_EQ(stored["name"], "名字" + std::to_string(editor));
    EXPECT_EQ(stored["subject"], "科目" + std::to_string(editor));
    HttpClient check = new_client();
    EXPECT_EQ(test_support::sign_in_teacher(check, username, "final-pass")["success"], true);
  }
}

}  // namespace
}  // namespace accounts_test
