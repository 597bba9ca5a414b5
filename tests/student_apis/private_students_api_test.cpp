// The teacher's private-student routes through the real server: main paths, the number-versus-
// text id rule, refusals that leave the file untouched, and the damaged-file rule.

#include <set>

#include "student_api_fixture.h"

namespace student_apis_test {
namespace {

// Keys in the order the Json object iterates them, so the stored-record check below can assert the
// order id, name, password_hash, class.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

using PrivateStudentsTest = StudentApiTest;

// Adding drops unknown fields such as extra, fills class with an empty string, and returns the
// student without any password.
TEST_F(PrivateStudentsTest, AddStoresHashedDefaultPasswordAndListsWithoutPasswords) {
  const Json added = body_of(send_json(*teach_, "POST", "/api/teacher/private-students",
                                       {{"id", "S001"}, {"name", "王小明"}, {"extra", "x"}}));
  EXPECT_EQ(added, Json({{"success", true},
                         {"message", "添加成功"},
                         {"student", {{"id", "S001"}, {"name", "王小明"}, {"class", ""}}}}));
  add_student(*teach_,
              {{"id", "S002"}, {"name", "李华"}, {"class", "三年级1班"}, {"password", "own-pw"}});

  const Json stored = stored_students("teach");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(keys_of(stored[0]), (std::vector<std::string>{"id", "name", "password_hash", "class"}));
  // The hash is stored with its pbkdf2:sha256: prefix, and neither default password text is
  // written to the file.
  EXPECT_EQ(stored[0]["password_hash"].get<std::string>().rfind("pbkdf2:sha256:", 0), 0u);
  EXPECT_EQ(stored_text("teach").find(kDefaultStudentPassword), std::string::npos);
  EXPECT_NE(stored_text("teach").find("王小明"), std::string::npos) << "non-ASCII kept as is";

  const Json listed = listed_students(*teach_);
  EXPECT_EQ(listed, Json::parse(R"([{"id": "S001", "name": "王小明", "class": ""},
                                    {"id": "S002", "name": "李华", "class": "三年级1班"}])"));
  // Both students sign in: S001 with the default password, S002 with its own.
  signed_in_student("teach", "S001", kDefaultStudentPassword);
  signed_in_student("teach", "S002", "own-pw");
}

// A duplicate id is refused, and so is any missing or empty id or name; the file text stays
// unchanged after all five refusals.
TEST_F(PrivateStudentsTest, RefusesDuplicateAndIncompleteAdditions) {
  add_student(*teach_, {{"id", "S001"}, {"name", "甲"}});
  const std::string before = stored_text("teach");
  const HttpResponse duplicate =
      send_json(*teach_, "POST", "/api/teacher/private-students", {{"id", "S001"}, {"name", "乙"}});
  EXPECT_EQ(duplicate.status, 400);
  EXPECT_EQ(body_of(duplicate)["message"], "学号已存在");
  for (const Json& body : {Json{{"id", "S009"}}, Json{{"name", "丙"}},
                           Json{{"id", ""}, {"name", "丙"}}, Json{{"id", "S009"}, {"name", ""}}}) {
    const HttpResponse refused = send_json(*teach_, "POST", "/api/teacher/private-students", body);
    EXPECT_EQ(refused.status, 400) << body.dump();
    EXPECT_EQ(body_of(refused)["message"], "学号和姓名不能为空") << body.dump();
  }
  EXPECT_EQ(stored_text("teach"), before);
}

// The batch keeps going past bad items: no id gives 未知 / 缺少学号, S1 is a duplicate, and S2 and 7
// have no name so they get 学生 plus the id; 7 stays a number.
TEST_F(PrivateStudentsTest, BatchCollectsErrorsAndNamesNamelessStudents) {
  add_student(*teach_, {{"id", "S1"}, {"name", "甲"}});
  const Json batch = Json::parse(R"([{"name": "无学号"}, {"id": "S1", "name": "重复"},
                                     {"id": "S2"}, {"id": 7, "name": "", "class": "二班"}])");
  const HttpResponse response =
      send_json(*teach_, "POST", "/api/teacher/private-students/batch", batch);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(body_of(response), Json::parse(R"({"success": true, "message": "成功添加 2 名学生",
      "errors": [{"id": "未知", "reason": "缺少学号"}, {"id": "S1", "reason": "学号已存在"}]})"));
  const Json listed = listed_students(*teach_);
  ASSERT_EQ(listed.size(), 3u);
  // listed[0] is the existing S1, so the two new students follow it in batch order.
  EXPECT_EQ(listed[1], Json({{"id", "S2"}, {"name", "学生S2"}, {"class", ""}}));
  EXPECT_EQ(listed[2], Json({{"id", 7}, {"name", "学生7"}, {"class", "二班"}}));
  signed_in_student("teach", "S2", kDefaultStudentPassword);
}

// When every item fails, the answer is still 200 but with success false, and the file is not
// rewritten.
TEST_F(PrivateStudentsTest, BatchWithEveryItemRejectedWritesNothing) {
  add_student(*teach_, {{"id", "S1"}, {"name", "甲"}});
  const std::string before = stored_text("teach");
  const HttpResponse response = send_json(*teach_, "POST", "/api/teacher/private-students/batch",
                                          Json::parse(R"([{"id": ""}, {"id": "S1"}])"));
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(body_of(response), Json::parse(R"({"success": false, "message": "没有可添加的学生",
      "errors": [{"id": "未知", "reason": "缺少学号"}, {"id": "S1", "reason": "学号已存在"}]})"));
  EXPECT_EQ(stored_text("teach"), before);
  // An empty batch on a teacher without a file leaves no file behind.
  const HttpResponse empty = send(*wang_, "POST", "/api/teacher/private-students/batch", "[]");
  EXPECT_EQ(body_of(empty)["message"], "没有可添加的学生");
  EXPECT_FALSE(fs::exists(students_file("wang")));
}

// An empty password keeps the old one, while an empty name is stored as empty; unknown fields are
// ignored.
TEST_F(PrivateStudentsTest, UpdateKeepsPasswordWhenEmptyAndStoresEmptyName) {
  add_student(*teach_, {{"id", "S1"}, {"name", "甲"}, {"class", "一班"}, {"password", "first"}});
  const Json kept = body_of(send_json(*teach_, "PUT", "/api/teacher/private-students/S1",
                                      {{"name", ""}, {"password", ""}, {"other", 1}}));
  EXPECT_EQ(kept, Json({{"success", true}, {"message", "更新成功"}}));
  EXPECT_EQ(listed_students(*teach_)[0], Json({{"id", "S1"}, {"name", ""}, {"class", "一班"}}));
  signed_in_student("teach", "S1", "first");

  // A non-empty password replaces the old one, and an empty class is stored as empty.
  send_json(*teach_, "PUT", "/api/teacher/private-students/S1",
            {{"password", "second"}, {"class", ""}});
  EXPECT_EQ(listed_students(*teach_)[0], Json({{"id", "S1"}, {"name", ""}, {"class", ""}}));
  signed_in_student("teach", "S1", "second");
  EXPECT_FALSE(stored_students("teach")[0].contains("password"));
}

// The number 1001 and the text "1001" are two students; a path id is always text, so PUT and
// DELETE reach only the text one, listed second.
TEST_F(PrivateStudentsTest, PathIdsAreTextsAndNeverMatchNumericIds) {
  add_student(*teach_, {{"id", 1001}, {"name", "数字学号"}});
  add_student(*teach_, {{"id", "1001"}, {"name", "文本学号"}});  // a different student
  EXPECT_EQ(stored_students("teach")[0]["id"], 1001);

  EXPECT_EQ(body_of(send_json(*teach_, "PUT", "/api/teacher/private-students/1001",
                              {{"name", "改"}}))["message"],
            "更新成功");
  EXPECT_EQ(listed_students(*teach_)[1]["name"], "改") << "the text id was the one changed";
  const HttpResponse removed = send(*teach_, "DELETE", "/api/teacher/private-students/1001");
  EXPECT_EQ(body_of(removed)["message"], "删除成功");

  const Json left = listed_students(*teach_);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["id"], 1001);
  // After the text id is gone, path routes find nothing for 1001, since the numeric record never
  // matches.
  for (const char* method : {"PUT", "DELETE"}) {
    const HttpResponse missing =
        send(*teach_, method, "/api/teacher/private-students/1001", R"({"name": "x"})");
    EXPECT_EQ(missing.status, 404) << method;
    EXPECT_EQ(body_of(missing)["message"], "学生不存在") << method;
  }
  // A body id that is a number reaches it.
  const Json deleted =
      body_of(send_json(*teach_, "POST", "/api/teacher/private-students/batch-delete",
                        {{"studentIds", {"1001", 1001.0}}}));
  // In a body, "1001" matches nothing now, but 1001.0 equals the stored number 1001, so exactly
  // one student is removed.
  EXPECT_EQ(deleted["message"], "成功删除 1 名学生");
  EXPECT_EQ(listed_students(*teach_), Json::array());
}

// A missing path id is 404; a batch delete matching none is 404; a partial match deletes the found
// ones and counts only them, so A, C, Z removes 2.
TEST_F(PrivateStudentsTest, DeleteRemovesAndReportsMissingStudents) {
  add_student(*teach_, {{"id", "A"}, {"name", "甲"}});
  add_student(*teach_, {{"id", "B"}, {"name", "乙"}});
  add_student(*teach_, {{"id", "C"}, {"name", "丙"}});
  const HttpResponse missing = send(*teach_, "DELETE", "/api/teacher/private-students/Z");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(body_of(missing)["message"], "学生不存在");

  EXPECT_EQ(body_of(send(*teach_, "DELETE", "/api/teacher/private-students/B"))["message"],
            "删除成功");
  const HttpResponse none = send_json(*teach_, "POST", "/api/teacher/private-students/batch-delete",
                                      {{"studentIds", {"Z", "Y"}}});
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(body_of(none)["message"], "没有找到匹配的学生");
  const Json many = body_of(send_json(*teach_, "POST", "/api/teacher/private-students/batch-delete",
                                      {{"studentIds", {"A", "C", "Z"}}}));
  EXPECT_EQ(many, Json({{"success", true}, {"message", "成功删除 2 名学生"}}));
  EXPECT_EQ(stored_students("teach"), Json::array());
}

// An empty body matches no student; listed ids get the chosen password and unknown ones are
// skipped, so two are reset; without newPassword the default is set.
TEST_F(PrivateStudentsTest, ResetPasswordsSetsTheChosenOrDefaultPassword) {
  add_student(*teach_, {{"id", "A"}, {"name", "甲"}, {"password", "a-pw"}});
  add_student(*teach_, {{"id", "B"}, {"name", "乙"}, {"password", "b-pw"}});
  const HttpResponse empty =
      send_json(*teach_, "POST", "/api/teacher/private-students/reset-password", Json::object());
  EXPECT_EQ(empty.status, 404);
  EXPECT_EQ(body_of(empty)["message"], "没有找到匹配的学生");

  const Json chosen =
      body_of(send_json(*teach_, "POST", "/api/teacher/private-students/reset-password",
                        {{"studentIds", {"A", "B", "Z"}}, {"newPassword", "new"}}));
  EXPECT_EQ(chosen, Json({{"success", true}, {"message", "成功重置 2 名学生密码"}}));
  signed_in_student("teach", "A", "new");
  signed_in_student("teach", "B", "new");

  send_json(*teach_, "POST", "/api/teacher/private-students/reset-password",
            {{"studentIds", {"A"}}});
  signed_in_student("teach", "A", kDefaultStudentPassword);
}

// The teacher query parameter is ignored, so teach lists only its own T1 and cannot delete W1;
// wang's file is left as it was.
TEST_F(PrivateStudentsTest, EveryTeacherWorksOnlyOnTheirOwnFile) {
  add_student(*wang_, {{"id", "W1"}, {"name", "王的学生"}});
  add_student(*teach_, {{"id", "T1"}, {"name", "管理员的学生"}});
  // The administrator has no way to name another teacher's file.
  EXPECT_EQ(body_of(teach_->get("/api/teacher/private-students?teacher=wang"))["students"].size(),
            1u);
  EXPECT_EQ(listed_students(*teach_)[0]["id"], "T1");
  EXPECT_EQ(send(*teach_, "DELETE", "/api/teacher/private-students/W1").status, 404);
  EXPECT_EQ(listed_students(*wang_),
            Json::parse(R"([{"id": "W1", "name": "王的学生", "class": ""}])"));
}

// Both an anonymous client and a student-only client get the same 401 body on all seven routes,
// and the file still holds one student.
TEST_F(PrivateStudentsTest, EveryRouteNeedsASignedInTeacher) {
  HttpClient anonymous(server_.port());
  add_student(*teach_, {{"id", "S1"}, {"name", "甲"}, {"password", "pw"}});
  HttpClient student = signed_in_student("teach", "S1", "pw");
  const std::vector<std::pair<std::string, std::string>> routes = {
      {"GET", "/api/teacher/private-students"},
      {"POST", "/api/teacher/private-students"},
      {"POST", "/api/teacher/private-students/batch"},
      {"PUT", "/api/teacher/private-students/S1"},
      {"DELETE", "/api/teacher/private-students/S1"},
      {"POST", "/api/teacher/private-students/batch-delete"},
      {"POST", "/api/teacher/private-students/reset-password"}};
  for (HttpClient* client : {&anonymous, &student}) {
    for (const auto& [method, target] : routes) {
      const HttpResponse response =
          send(*client, method, target, R"({"id": "S2", "name": "x", "studentIds": ["S1"]})");
      EXPECT_EQ(response.status, 401) << method << " " << target;
      EXPECT_EQ(body_of(response), Json({{"success", false}, {"message", "未登录"}}));
    }
  }
  EXPECT_EQ(listed_students(*teach_).size(), 1u);
}

// Two damaged contents are tried: text cut off mid-record and an object instead of a list. Each
// lists as empty, refuses every save with 500, keeps the file as it was, leaves one copy of it,
// and logs the failures without its contents.
TEST_F(PrivateStudentsTest, DamagedFileListsEmptyAndIsNeverOverwritten) {
  for (const std::string& damaged :
       {std::string("[{\"id\": \"S1\", \"password\": \"clear"), std::string(R"({"id": "S1"})")}) {
    SCOPED_TRACE(damaged);
    // Clearing the site first makes sure only this round's copy is counted.
    fs::remove_all(site("teach"));
    test_support::write_text_file(students_file("teach"), damaged);
    EXPECT_EQ(body_of(teach_->get("/api/teacher/private-students")),
              Json({{"success", true}, {"students", Json::array()}}));
    // Two failed saves on the same content must still leave a single copy.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const HttpResponse refused = send_json(*teach_, "POST", "/api/teacher/private-students",
                                             {{"id", "S2"}, {"name", "乙"}});
      EXPECT_EQ(refused.status, 500);
      EXPECT_EQ(body_of(refused), Json({{"success", false}, {"message", "保存失败"}}));
    }
    EXPECT_EQ(stored_text("teach"), damaged);
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(site("teach"))) {
      if (entry.path().filename().string().rfind(".student.json.corrupted.", 0) == 0) {
        copies.push_back(entry.path());
      }
    }
    ASSERT_EQ(copies.size(), 1u) << "one copy per damaged content";
    EXPECT_EQ(test_support::read_text_file(copies[0]), damaged);
    HttpClient anonymous(server_.port());
    // The copy must not be reachable through the published pages.
    EXPECT_NE(anonymous.get("/templates/teach/" + copies[0].filename().string()).status, 200);
    EXPECT_EQ(server_.output().find("clear"), std::string::npos) << "no part of it is logged";
    EXPECT_NE(server_.output().find("❌ 加载私有学生失败: "), std::string::npos);
    EXPECT_NE(server_.output().find("❌ 保存私有学生失败: "), std::string::npos);
  }
  // Once the damaged file is gone, adding writes a fresh one.
  fs::remove(students_file("teach"));
  add_student(*teach_, {{"id", "S2"}, {"name", "乙"}});
  EXPECT_EQ(stored_students("teach").size(), 1u);
}

// The student file is not served under its own name, a case variant or a ./ path, and no response
// reveals a password hash.
TEST_F(PrivateStudentsTest, TheFileIsNeverServedAsAPublishedPage) {
  add_student(*teach_, {{"id", "S1"}, {"name", "甲"}});
  HttpClient anonymous(server_.port());
  for (const char* target : {"/templates/teach/student.json", "/templates/teach/STUDENT.json",
                             "/templates/teach/./student.json"}) {
    const HttpResponse response = anonymous.get(target);
    EXPECT_NE(response.status, 200) << target;
    EXPECT_EQ(response.body.find("password_hash"), std::string::npos) << target;
  }
}

}  // namespace
}  // namespace student_apis_test
