// Malformed bodies on every changing route, very large and duplicate-laden batches, control
// characters, and many teachers' clients adding at once: the answers are the route's own or a
// clear 400, and the file always stays a parseable list that loses nothing.

#include <thread>

#include "student_api_fixture.h"

namespace student_apis_test {
namespace {

// One request and its expected answer: method, target, raw body, status and message, with a
// content type that only the 415 case overrides.
struct BodyCase {
  std::string method;
  std::string target;
  std::string body;
  int status;
  std::string message;  // empty: a bare framework answer
  std::string content_type = "application/json";
};

using PrivateStudentBodiesTest = StudentApiTest;

// Every case is sent by teach against a file holding only S1; none may change it, so the stored
// text must match byte for byte at the end.
TEST_F(PrivateStudentBodiesTest, MalformedBodiesAreRefusedAndTheFileStaysIntact) {
  add_student(*teach_, {{"id", "S1"}, {"name", "甲"}, {"password", "pw"}});
  const std::string before = stored_text("teach");
  const std::string add = "/api/teacher/private-students";
  const std::string batch = "/api/teacher/private-students/batch";
  const std::string update = "/api/teacher/private-students/S1";
  const std::string remove_many = "/api/teacher/private-students/batch-delete";
  const std::string reset = "/api/teacher/private-students/reset-password";
  const std::string login = "/api/login/private-student";
  // Unparseable bodies give a framework 400 with no success field; parseable bodies of the wrong
  // shape or field type get the route's own message; a batch with no usable item is 200 with a
  // failure message; ids that are not strings match no student; the sign-in route answers 200 for
  // missing fields and unknown teachers and 400 only for a wrong password type.
  const std::vector<BodyCase> cases = {
      {"POST", add, "x", 415, "", "text/plain"},
      {"POST", add, "{bad", 400, ""},
      {"POST", add, "", 400, ""},
      {"POST", add, "[]", 400, "请求数据必须是JSON对象"},
      {"POST", add, R"("S2")", 400, "请求数据必须是JSON对象"},
      {"POST", add, R"({"id": "S2"})", 400, "学号和姓名不能为空"},
      {"POST", add, R"({"id": null, "name": "乙"})", 400, "学号和姓名不能为空"},
      {"POST", add, R"({"id": "", "name": "乙"})", 400, "学号和姓名不能为空"},
      {"POST", add, R"({"id": true, "name": "乙"})", 400, "字段 id 类型错误"},
      {"POST", add, R"({"id": ["S2"], "name": "乙"})", 400, "字段 id 类型错误"},
      {"POST", add, R"({"id": {"v": "S2"}, "name": "乙"})", 400, "字段 id 类型错误"},
      {"POST", add, R"({"id": "S2", "name": ["乙"]})", 400, "字段 name 类型错误"},
      {"POST", add, R"({"id": "S2", "name": "乙", "password": 123456})", 400,
       "字段 password 类型错误"},
      {"POST", add, R"({"id": "S2", "name": "乙", "class": {"c": 1}})", 400, "字段 class 类型错误"},
      {"POST", add, R"({"id": "S1", "name": "乙"})", 400, "学号已存在"},
      {"POST", batch, "{bad", 400, ""},
      {"POST", batch, R"({"id": "S2"})", 400, "数据格式错误，应为数组"},
      {"POST", batch, R"("S2")", 400, "数据格式错误，应为数组"},
      {"POST", batch, R"([1, "S2", null, [], {}])", 200, "没有可添加的学生"},
      {"POST", batch, R"([{"id": true}, {"id": "S2", "name": 5}, {"id": "S1"}])", 200,
       "没有可添加的学生"},
      {"PUT", update, "{bad", 400, ""},
      {"PUT", update, "[]", 400, "请求数据必须是JSON对象"},
      {"PUT", update, R"({"name": 5})", 400, "字段 name 类型错误"},
      {"PUT", update, R"({"password": false})", 400, "字段 password 类型错误"},
      {"PUT", update, R"({"class": ["一班"]})", 400, "字段 class 类型错误"},
      {"PUT", "/api/teacher/private-students/S9", R"({"name": "乙"})", 404, "学生不存在"},
      {"POST", remove_many, "{bad", 400, ""},
      {"POST", remove_many, R"(["S1"])", 400, "请求数据必须是JSON对象"},
      {"POST", remove_many, "{}", 400, "请选择要删除的学生"},
      {"POST", remove_many, R"({"studentIds": null})", 400, "请选择要删除的学生"},
      {"POST", remove_many, R"({"studentIds": []})", 400, "请选择要删除的学生"},
      {"POST", remove_many, R"({"studentIds": "S1"})", 400, "字段 studentIds 类型错误"},
      {"POST", remove_many, R"({"studentIds": {"0": "S1"}})", 400, "字段 studentIds 类型错误"},
      {"POST", remove_many, R"({"studentIds": [["S1"], {"id": "S1"}]})", 404, "没有找到匹配的学生"},
      {"POST", reset, "{bad", 400, ""},
      {"POST", reset, "[]", 400, "请求数据必须是JSON对象"},
      {"POST", reset, R"({"studentIds": "S1"})", 400, "字段 studentIds 类型错误"},
      {"POST", reset, R"({"studentIds": ["S1"], "newPassword": 1})", 400,
       "字段 newPassword 类型错误"},
      {"POST", reset, R"({"studentIds": [["S1"]]})", 404, "没有找到匹配的学生"},
      {"POST", login, "{bad", 200, "请填写完整信息"},
      {"POST", login, "[]", 200, "请填写完整信息"},
      {"POST", login, R"({"teacherPhone": "teach", "studentId": "S1"})", 200, "请填写完整信息"},
      {"POST", login, R"({"teacherPhone": "teach", "studentId": "S1", "password": 123})", 400,
       "字段 password 类型错误"},
      {"POST", login, R"({"teacherPhone": 13900000000, "studentId": "S1", "password": "pw"})", 200,
       "教师不存在"},
      {"POST", login, R"({"teacherPhone": "teach", "studentId": ["S1"], "password": "pw"})", 200,
       "学号或密码错误"},
  };
  for (const BodyCase& test : cases) {
    // Labels each case's failures with its method, target and body.
    SCOPED_TRACE(test.method + " " + test.target + " " + test.body);
    const HttpResponse response =
        send(*teach_, test.method, test.target, test.body, test.content_type);
    EXPECT_EQ(response.status, test.status) << response.body;
    const Json answer = body_of(response);
    if (test.message.empty()) {
      // An empty expected message means the body is either not JSON at all or JSON without a
      // success field.
      EXPECT_TRUE(answer.is_discarded() || !answer.contains("success")) << response.body;
    } else {
      // The default true makes a body missing success fail this check.
      EXPECT_EQ(answer.value("success", true), false);
      EXPECT_EQ(answer.value("message", ""), test.message);
    }
  }
  EXPECT_EQ(stored_text("teach"), before);
  // S1 still signs in with its first password, so no case touched its hash.
  signed_in_student("teach", "S1", "pw");
}

// Of five items only S3 is added: a null password counts as absent, so it gets the default. The
// bare string "S4" is reported under id 未知 as missing an id, and the others name the mistyped
// field, keeping the id as given, even true.
TEST_F(PrivateStudentBodiesTest, BatchItemsOfTheWrongTypeAreReportedOneByOne) {
  const Json answer = body_of(send(*teach_, "POST", "/api/teacher/private-students/batch",
                                   R"([{"id": true}, {"id": "S2", "name": 5},
                                       {"id": "S3", "password": null}, "S4",
                                       {"id": "S5", "class": ["x"]}])"));
  EXPECT_EQ(answer, Json::parse(R"({"success": true, "message": "成功添加 1 名学生", "errors": [
      {"id": true, "reason": "字段 id 类型错误"}, {"id": "S2", "reason": "字段 name 类型错误"},
      {"id": "未知", "reason": "缺少学号"}, {"id": "S5", "reason": "字段 class 类型错误"}]})"));
  signed_in_student("teach", "S3", kDefaultStudentPassword);
}

// 10000 generated ids plus two repeats: N00000 already exists and N00005 and N09999 appear earlier
// in the same batch, so 9999 are added and the three refusals come back in item order.
TEST_F(PrivateStudentBodiesTest, TenThousandStudentsWithDuplicatesInOneBatch) {
  add_student(*teach_, {{"id", "N00000"}, {"name", "已有"}});
  Json batch = Json::array();
  for (int index = 0; index < 10000; ++index) {
    char id[16];
    // Five-digit padding, so index 7 becomes "N00007" and the ids stay unique and ordered.
    std::snprintf(id, sizeof id, "N%05d", index);
    batch.push_back({{"id", id}, {"name", "学生" + std::to_string(index)}, {"password", "p"}});
  }
  batch.push_back({{"id", "N00005"}, {"name", "重复"}});
  batch.push_back({{"id", "N09999"}, {"name", "重复"}});
  const HttpResponse response =
      send_json(*teach_, "POST", "/api/teacher/private-students/batch", batch);
  ASSERT_EQ(response.status, 200) << response.body.substr(0, 300);
  const Json answer = body_of(response);
  EXPECT_EQ(answer["message"], "成功添加 9999 名学生");
  EXPECT_EQ(answer["errors"], Json::parse(R"([{"id": "N00000", "reason": "学号已存在"},
      {"id": "N00005", "reason": "学号已存在"}, {"id": "N09999", "reason": "学号已存在"}])"));
  const Json stored = stored_students("teach");
  // The existing N00000 keeps slot 0, and each later slot k holds N0000k, so slot 5 is 学生5 and
  // slot 9999 is N09999.
  ASSERT_EQ(stored.size(), 10000u);
  EXPECT_EQ(stored[0]["name"], "已有");
  EXPECT_EQ(stored[5]["name"], "学生5");
  EXPECT_EQ(stored[9999]["id"], "N09999");
  EXPECT_EQ(listed_students(*teach_).size(), 10000u);
  // A student from the middle of the batch signs in with the batch's own password.
  signed_in_student("teach", "N07777", "p");
}

// Ids, names, classes and passwords with control bytes are stored escaped, read back exactly,
// listed without the password, and usable for sign-in.
TEST_F(PrivateStudentBodiesTest, ControlCharactersAreKeptAndTheFileStaysParseable) {
  const std::string id = std::string("C\x01") + "\n1";
  const std::string name = std::string("名\t字") + "\x1f\x7f";
  add_student(*teach_, {{"id", id}, {"name", name}, {"class", "\r\x02"}, {"password", "p\x03"}});
  const Json stored = stored_students("teach");  // throws when the file does not parse
  EXPECT_EQ(stored[0]["id"], id);
  EXPECT_EQ(listed_students(*teach_)[0], Json({{"id", id}, {"name", name}, {"class", "\r\x02"}}));
  signed_in_student("teach", id, "p\x03");

  // The id holds a newline and a control byte, so it is percent-encoded into the path; the route
  // must decode it back to the stored text id.
  const HttpResponse updated =
      send_json(*teach_, "PUT", "/api/teacher/private-students/" + encode(id), {{"name", "\x05"}});
  EXPECT_EQ(body_of(updated)["message"], "更新成功");
  EXPECT_EQ(stored_students("teach")[0]["name"], "\x05");
  EXPECT_EQ(
      body_of(send(*teach_, "DELETE", "/api/teacher/private-students/" + encode(id)))["message"],
      "删除成功");
  // Invalid UTF-8 never reaches the file: the body does not parse.
  EXPECT_EQ(send(*teach_, "POST", "/api/teacher/private-students",
                 "{\"id\": \"\xff\xfe\", \"name\": \"x\"}")
                .status,
            400);
  // After the delete the file remains as an empty list.
  EXPECT_EQ(stored_students("teach"), Json::array());
}

// Fifty threads each add a different id P0 to P49 at once; every add must answer 200, and the file
// must end with exactly fifty records and fifty distinct ids, so no write overwrote another.
TEST_F(PrivateStudentBodiesTest, FiftyClientsAddingAtOnceLoseNothing) {
  constexpr int kClients = 50;
  std::vector<HttpClient> clients(kClients, *teach_);
  std::vector<int> statuses(kClients, 0);
  std::vector<std::thread> threads;
  for (int index = 0; index < kClients; ++index) {
    // index is captured by value so each thread writes only its own status slot and uses only its
    // own client.
    threads.emplace_back([&, index] {
      statuses[index] = send_json(clients[index], "POST", "/api/teacher/private-students",
                                  {{"id", std::string(1, 'P').append(std::to_string(index))}, {"name", "并发"}})
                            .status;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int index = 0; index < kClients; ++index) EXPECT_EQ(statuses[index], 200) << index;
  std::set<std::string> ids;
  for (const Json& record : stored_students("teach")) ids.insert(record["id"].get<std::string>());
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kClients));
  EXPECT_EQ(stored_students("teach").size(), static_cast<std::size_t>(kClients));
}

}  // namespace
}  // namespace student_apis_test
