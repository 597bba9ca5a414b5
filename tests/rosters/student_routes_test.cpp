// The school-student routes: defaults and hashed passwords, ids sent as numbers, batches
// (including a huge one), listings without password fields, and malformed bodies.

#include "common/passwords.h"
#include "roster_api_fixture.h"

namespace rosters_test {
namespace {

class StudentRoutesTest : public RosterApiTest {
 protected:
  // The helper adds one student as the administrator and returns the reply body.
  Json add(const Json& body) { return send_json(*admin_, "POST", "/api/students", body); }
  Json batch(const std::string& body) {
    return body_of(send(*admin_, "POST", "/api/students/batch", body));
  }
  Json stored_students() { return stored()["students"]; }

  // verify_password also reports through changed whether the record would be rewritten; that flag
  // is ignored here.
  static bool verifies(Json record, const std::string& password) {
    bool changed = false;
    return common::verify_password(record, password, changed);
  }
};

TEST_F(StudentRoutesTest, AStudentWithOnlyAnIdGetsTheDefaults) {
  // Adding the same id a second time is refused.
  EXPECT_EQ(add({{"id", "1001"}}), Json::parse(R"({"success": true, "message": "学生添加成功"})"));
  EXPECT_EQ(add({{"id", "1001"}}), Json::parse(R"({"success": false, "message": "学号已存在"})"));
  EXPECT_EQ(
      add({{"id", "1002"}, {"name", "小红"}, {"class", "一班"}, {"password", "own-pw"}})["success"],
      true);

  const Json students = stored_students();
  ASSERT_EQ(students.size(), 2u);
  // With only an id, the name becomes "学生" followed by the id, the class becomes 未分配班级 and the
  // password becomes DEFAULT_STUDENT_PASSWORD.
  EXPECT_EQ(students[0]["name"], "学生1001");
  EXPECT_EQ(students[0]["class"], "未分配班级");
  EXPECT_TRUE(verifies(students[0], kStudentPassword));
  EXPECT_TRUE(verifies(students[1], "own-pw"));
  // Passwords are stored as hashes, so the plain "own-pw" text never appears in the file.
  EXPECT_EQ(test_support::read_text_file(accounts_file()).find("own-pw"), std::string::npos);
}

TEST_F(StudentRoutesTest, ListsNeverShowPasswords) {
  Json store = stored();
  // Student 1 carries a plain password field written directly into the store; the listing must
  // still omit it.
  store["students"] = Json::parse(R"([
      {"id": "1", "name": "甲", "class": "一班", "password": "clear"},
      {"id": "2", "name": "乙", "class": "二班"}])");
  store["classes"] = Json::parse(R"([{"name": "一班", "headTeacher": "王老师"}])");
  test_support::write_text_file(accounts_file(), common::to_stored_text(store));
  add({{"id", "3"}, {"class", "一班"}});

  const Json all = body_of(send(*admin_, "GET", "/api/students"));
  EXPECT_EQ(all["success"], true);
  ASSERT_EQ(all["students"].size(), 3u);
  EXPECT_EQ(all["students"][0], Json::parse(R"({"id": "1", "name": "甲", "class": "一班"})"));

  HttpClient wang = signed_in("wang", kTeacherPassword);
  const Json mine = body_of(send(wang, "GET", "/api/students"));
  // wang heads 一班, so he sees students 1 and 3 but not student 2 of 二班. li heads no class and sees
  // none.
  ASSERT_EQ(mine["students"].size(), 2u);
  EXPECT_EQ(mine["students"][1], Json::parse(R"({"id": "3", "class": "一班", "name": "学生3"})"));
  HttpClient li = signed_in("li", kTeacherPassword);
  EXPECT_EQ(body_of(send(li, "GET", "/api/students"))["students"], Json::array());
  EXPECT_EQ(all.dump().find("password"), std::string::npos);
}

TEST_F(StudentRoutesTest, IdsSentAsNumbersNeverEqualTheTextIdsOfPaths) {
  // The number 1001 and the text "1001" count as different ids, so both adds succeed. A second
  // numeric 1001 is refused.
  EXPECT_EQ(add({{"id", 1001}})["success"], true);
  EXPECT_EQ(add({{"id", "1001"}})["success"], true);
  EXPECT_EQ(add({{"id", 1001}})["message"], "学号已存在");
  EXPECT_EQ(stored_students()[0]["id"], 1001);
  EXPECT_EQ(stored_students()[0]["name"], "学生1001");

  // The id in the path is text, so only the text "1001" is deleted and the numeric one stays.
  EXPECT_EQ(body_of(send(*admin_, "DELETE", "/api/students/1001")),
            Json::parse(R"({"success": true, "message": "学生删除成功"})"));
  EXPECT_EQ(body_of(send(*admin_, "DELETE", "/api/students/1001")),
            Json::parse(R"({"success": false, "message": "学生不存在"})"));
  ASSERT_EQ(stored_students().size(), 1u);
  EXPECT_EQ(stored_students()[0]["id"], 1001);
}

TEST_F(StudentRoutesTest, BatchesAddAndReplaceAndSkipEntriesWithoutId) {
  add({{"id", "1"}, {"name", "甲"}, {"phone", "123"}, {"password", "own"}});

  // The entry without an id is skipped, id 2 is added and id 1 is replaced: one added and one
  // updated.
  EXPECT_EQ(batch(R"([{"name": "无学号"}, {"id": "2"}, {"id": "1", "name": "甲2"}])"),
            Json::parse(R"({"success": true, "message": "成功添加 1 名学生，更新 1 名学生"})"));
  // Within one batch, the second "9" replaces the first, so it counts as one added and one
  // updated.
  EXPECT_EQ(batch(R"([{"id": "9", "name": "前"}, {"id": "9", "name": "后"}])")["message"],
            "成功添加 1 名学生，更新 1 名学生");

  const Json students = stored_students();
  ASSERT_EQ(students.size(), 3u);
  // A replaced record drops the fields it was not sent, such as phone. Its password falls back to
  // the default rather than keeping "own".
  EXPECT_EQ(students[0]["name"], "甲2");
  EXPECT_FALSE(students[0].contains("phone"));
  EXPECT_TRUE(verifies(students[0], kStudentPassword));
  EXPECT_EQ(students[2]["name"], "后");
}

TEST_F(StudentRoutesTest, AHugeBatchIsStoredWhole) {
  Json entries = Json::array();
  // 10000 entries with ids s0 to s9999 make a body far larger than a typical request.
  for (int index = 0; index < 10000; ++index) {
    entries.push_back({{"id", std::string(1, 's').append(std::to_string(index))}, {"name", "学生"}, {"class", "一班"}});
  }
  const HttpResponse answer = send(*admin_, "POST", "/api/students/batch", entries.dump());
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(body_of(answer)["message"], "成功添加 10000 名学生，更新 0 名学生");
  EXPECT_EQ(stored_students().size(), 10000u);
}

TEST_F(StudentRoutesTest, MalformedStudentBodiesAreRefusedAndNothingIsWritten) {
  struct Case {
    const char* target;
    std::string body;
    std::string content_type;
    int status;
    std::string message;
  };
  const std::string json = "application/json";
  // A body that is unreadable, of the wrong type or missing an id answers 200 with a plain
  // message. Wrongly typed fields answer 400 and name the field. In batches, the entry number
  // counts from 1.
  const std::vector<Case> cases = {
      {"/api/students", "", "", 200, "无效的学生数据"},
      {"/api/students", "{\"id\":", json, 200, "无效的学生数据"},
      {"/api/students", R"({"id": "1"})", "text/plain", 200, "无效的学生数据"},
      {"/api/students", R"([{"id": "1"}])", json, 200, "无效的学生数据"},
      {"/api/students", R"({"name": "甲"})", json, 200, "无效的学生数据"},
      {"/api/students", R"({"id": ""})", json, 200, "无效的学生数据"},
      {"/api/students", R"({"id": null})", json, 200, "无效的学生数据"},
      {"/api/students", R"({"id": ["1"]})", json, 400, "无效的学生数据: id 应为文本或数字"},
      {"/api/students", R"({"id": {"a": 1}})", json, 400, "无效的学生数据: id 应为文本或数字"},
      {"/api/students", R"({"id": "1", "password": 1})", json, 400,
       "无效的学生数据: password 应为文本"},
      {"/api/students/batch", "", "", 200, "无效的数据格式"},
      {"/api/students/batch", "[{", json, 200, "无效的数据格式"},
      {"/api/students/batch", R"({"id": "1"})", json, 200, "无效的数据格式"},
      {"/api/students/batch", R"("1")", json, 200, "无效的数据格式"},
      {"/api/students/batch", R"([{"id": "1"}, {"id": true}])", json, 400,
       "无效的数据格式: 第 2 项的 id 应为文本或数字"},
      {"/api/students/batch", R"([{"id": "1", "password": ["x"]}])", json, 400,
       "无效的数据格式: 第 1 项的 password 应为文本"},
  };
  const std::string before = test_support::read_text_file(accounts_file());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.body + " " + c.content_type);
    const HttpResponse answer = send(*admin_, "POST", c.target, c.body, c.content_type);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(body_of(answer), Json({{"success", false}, {"message", c.message}}));
  }
  EXPECT_EQ(test_support::read_text_file(accounts_file()), before);

  // Entries that are not objects, or that have an empty id, are skipped without refusing the
  // batch.
  EXPECT_EQ(batch(R"([7, "x", null, [], {"id": ""}])")["message"],
            "成功添加 0 名学生，更新 0 名学生");
  // Control characters must survive a write and a read of the store and be found again by the
  // percent-encoded segment.
  const std::string control = "名\x01\x1f\t";
  EXPECT_EQ(add({{"id", control}, {"name", control}, {"class", control}})["success"], true);
  EXPECT_EQ(stored_students()[0]["name"], control);
  EXPECT_EQ(body_of(send(*admin_, "DELETE", "/api/students/" + segment(control)))["success"], true);
}

class StudentRoutesWithoutDefaultPasswordTest : public RosterApiTest {
 protected:
  // This replaces the base SetUp entirely, so it repeats the base steps but removes the variable
  // before the server starts.
  void SetUp() override {
    server_.set_environment("DEFAULT_STUDENT_PASSWORD", std::nullopt);
    test_support::write_text_file(accounts_file(), common::to_stored_text(initial_store()));
    ASSERT_TRUE(server_.start()) << server_.output();
    admin_ =
        std::make_unique<HttpClient>(signed_in("teach", test_support::kDefaultTeacherPassword));
  }
};

TEST_F(StudentRoutesWithoutDefaultPasswordTest, StudentsWithoutAPasswordAreRefused) {
  const Json refusal = {
      {"success", false},
      {"message", "未设置默认学生密码 DEFAULT_STUDENT_PASSWORD，请为学生提供密码"}};
  EXPECT_EQ(send_json(*admin_, "POST", "/api/students", {{"id", "1"}}), refusal);
  // The whole batch is refused because entry 3 has no password, even though entry 2 has one.
  // Nothing is stored.
  EXPECT_EQ(body_of(send(*admin_, "POST", "/api/students/batch",
                         R"([{"id": "2", "password": "p"}, {"id": "3"}])")),
            refusal);
  EXPECT_TRUE(stored()["students"].empty());
  // A student who brings a password is still accepted.
  EXPECT_EQ(
      send_json(*admin_, "POST", "/api/students", {{"id", "1"}, {"password", "p"}})["success"],
      true);
}

}  // namespace
}  // namespace rosters_test
