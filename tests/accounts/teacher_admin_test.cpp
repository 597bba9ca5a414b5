// Teacher account administration over HTTP: who may use it, and what each route does to the
// store and the folders.

#include <gtest/gtest.h>

#include <filesystem>

#include "accounts/api_helpers.h"

namespace accounts_test {
namespace {

class TeacherAdminTest : public ServerTest {
 protected:
  void SetUp() override { start_server(); }
};

TEST_F(TeacherAdminTest, EveryRouteRefusesAPlainTeacherAndNobody) {
  create_teacher("plain", "plain-pass");
  HttpClient plain = signed_in("plain", "plain-pass");
  HttpClient nobody = new_client();
  const std::vector<std::pair<std::string, std::string>> routes = {
      {"GET", "/api/admin/teachers"},
      {"POST", "/api/admin/teachers"},
      {"PUT", "/api/admin/teachers/plain"},
      {"DELETE", "/api/admin/teachers/teach"},
  };
  const Json body = {{"username", "sneaky"}, {"password", "x"}, {"role", "admin"}};
  for (HttpClient* client : {&plain, &nobody}) {
    for (const auto& [method, target] : routes) {
      const HttpResponse answer = send_json(*client, method, target, body);
      EXPECT_EQ(answer.status, 403) << method << " " << target;
      EXPECT_EQ(body_of(answer), Json::parse(R"({"success": false, "message": "权限不足"})"));
    }
  }
  EXPECT_EQ(stored_teacher("sneaky"), nullptr);
  EXPECT_EQ(stored_teacher("plain").value("role", ""), "teacher");
  EXPECT_NE(stored_teacher("teach"), nullptr);
}

TEST_F(TeacherAdminTest, TheListHidesPasswordsAndFillsAMissingSubject) {
  create_teacher("listed", "listed-pass", {{"user_key", "key-1"}, {"phone", "13900000001"}});
  const auto file = server_.home() / "data" / "accounts.json";
  Json accounts = common::read_json_file(file);
  accounts["teachers"].push_back({{"username", "nosubject"}, {"password", "legacy"}});
  common::write_json_file(file, accounts);

  const Json answer = body_of(admin_->get("/api/admin/teachers"));
  ASSERT_EQ(answer["success"], true);
  std::vector<std::string> names;
  for (const Json& teacher : answer["teachers"]) {
    names.push_back(teacher["username"]);
    EXPECT_FALSE(teacher.contains("password"));
    EXPECT_FALSE(teacher.contains("password_hash"));
    EXPECT_TRUE(teacher.contains("subject"));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"teach", "listed", "nosubject"}));
  EXPECT_EQ(answer["teachers"][1]["user_key"], "key-1");
  EXPECT_EQ(answer["teachers"][2]["subject"], "");
  EXPECT_FALSE(stored_teacher("nosubject").contains("subject"));
}

TEST_F(TeacherAdminTest, CreationRefusalsAreOrdinaryAnswers) {
  create_teacher("first", "first-pass", {{"phone", "13900000002"}});
  struct Case {
    Json body;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{"username", "second"}, {"password", "p"}, {"phone", "13900000002"}}, "手机号已被注册"},
      {{{"username", "first"}, {"password", "p"}}, "用户名已存在"},
      {{{"username", "a/b"}, {"password", "p"}}, "无效的教师用户名"},
      {{{"username", ".."}, {"password", "p"}}, "无效的教师用户名"},
      {{{"username", "third"}, {"password", ""}}, "用户名和密码不能为空"},
      {{{"password", "p"}}, "用户名和密码不能为空"},
  };
  for (const Case& item : cases) {
    const HttpResponse answer = send_json(*admin_, "POST", "/api/admin/teachers", item.body);
    EXPECT_EQ(answer.status, 200) << item.body.dump();
    EXPECT_EQ(body_of(answer), Json({{"success", false}, {"message", item.message}}));
  }
  const Json created =
      post(*admin_, "/api/admin/teachers", {{"username", "fourth"}, {"password", "fourth-pass"}});
  EXPECT_EQ(created, Json::parse(R"({"success": true, "message": "教师账号创建成功"})"));
  const Json stored = stored_teacher("fourth");
  EXPECT_EQ(stored["name"], "fourth");
  EXPECT_EQ(stored["role"], "teacher");
  EXPECT_TRUE(std::filesystem::is_directory(server_.home() / "templates" / "fourth"));
  EXPECT_TRUE(std::filesystem::is_directory(server_.home() / "data" / "teacher_fourth"));
}

TEST_F(TeacherAdminTest, EditsTrimTextsKeepAnEmptyPasswordAndChangeRolesAtOnce) {
  create_teacher("edited", "edited-pass");
  HttpClient edited = signed_in("edited", "edited-pass");
  EXPECT_EQ(body_of(edited.get("/api/account/check-admin"))["isAdmin"], false);

  const HttpResponse answer =
      send_json(*admin_, "PUT", "/api/admin/teachers/edited",
                {{"name", "  王老师 "}, {"password", ""}, {"role", "admin"}, {"organization", 7}});
  EXPECT_EQ(body_of(answer), Json::parse(R"({"success": true, "message": "教师信息更新成功"})"));
  const Json stored = stored_teacher("edited");
  EXPECT_EQ(stored["name"], "王老师");
  EXPECT_EQ(stored["organization"], 7);
  EXPECT_EQ(body_of(edited.get("/api/account/check-admin"))["isAdmin"], true);
  EXPECT_EQ(test_support::sign_in_teacher(edited, "edited", "edited-pass")["success"], true);

  send_json(*admin_, "PUT", "/api/admin/teachers/edited", {{"password", " new-pass "}});
  EXPECT_EQ(test_support::sign_in_teacher(edited, "edited", "new-pass")["success"], true);

  const HttpResponse missing =
      send_json(*admin_, "PUT", "/api/admin/teachers/ghost", {{"name", "x"}});
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(body_of(missing)["message"], "教师账号不存在");
  EXPECT_EQ(body_of(send_json(*admin_, "PUT", "/api/admin/teachers/edited", Json::object())),
            Json::parse(R"({"success": false, "message": "没有提供数据"})"));
}

TEST_F(TeacherAdminTest, DeletionRemovesTheDataFolderButKeepsTheSite) {
  create_teacher("leaving", "leaving-pass");
  const auto data_folder = server_.home() / "data" / "teacher_leaving";
  const auto site_folder = server_.home() / "templates" / "leaving";
  ASSERT_TRUE(std::filesystem::is_directory(data_folder));

  EXPECT_EQ(body_of(admin_->request("DELETE", "/api/admin/teachers/teach")),
            Json::parse(R"({"success": false, "message": "不能删除自己的账号"})"));
  EXPECT_EQ(body_of(admin_->request("DELETE", "/api/admin/teachers/leaving")),
            Json::parse(R"({"success": true, "message": "教师账号删除成功"})"));
  EXPECT_EQ(stored_teacher("leaving"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(data_folder));
  EXPECT_TRUE(std::filesystem::is_directory(site_folder));
  EXPECT_EQ(body_of(admin_->request("DELETE", "/api/admin/teachers/leaving")),
            Json::parse(R"({"success": false, "message": "教师账号不存在"})"));
}

}  // namespace
}  // namespace accounts_test
