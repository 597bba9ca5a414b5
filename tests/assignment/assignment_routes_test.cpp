// The assignment routes over HTTP: creation defaults and ids, reading, changes, deletion, one
// teacher's list never mixing with another's, malformed bodies, concurrent creation, and the
// list reaching assignments.json.

#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "common/json_file.h"
#include "support/http_client.h"
#include "support/json_body.h"
#include "support/server_process.h"
#include "support/sign_in.h"

namespace assignment_test {
namespace {

using common::Json;
using test_support::HttpClient;
using test_support::HttpResponse;

// Password of the second teacher account, written into accounts.json in SetUp.
constexpr const char* kOtherPassword = "pw-other";

using test_support::body_of;

// Each test gets its own server process over a fresh home folder holding two teacher accounts,
// plus a client already signed in as the admin teacher teach.
class AssignmentRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store is written before start() so both accounts exist when the server loads; the
    // passwords are filled in after parsing the literal.
    Json store = Json::parse(R"({"teachers": [
        {"username": "teach", "name": "教师", "role": "admin"},
        {"username": "other", "name": "另一位", "role": "teacher"}],
      "students": [], "classes": []})");
    store["teachers"][0]["password"] = test_support::kDefaultTeacherPassword;
    store["teachers"][1]["password"] = kOtherPassword;
    test_support::write_text_file(server_.home() / "data" / "accounts.json",
                                  common::to_stored_text(store));
    ASSERT_TRUE(server_.start()) << server_.output();
    teacher_ = std::make_unique<HttpClient>(server_.port());
    ASSERT_EQ(test_support::sign_in_teacher(*teacher_, "teach",
                                            test_support::kDefaultTeacherPassword)["success"],
              true);
  }

  // Sends a raw body; an empty content_type leaves the header out entirely, which the
  // malformed-body cases rely on.
  static HttpResponse send(HttpClient& client, const std::string& method, const std::string& target,
                           const std::string& body = "",
                           const std::string& content_type = "application/json") {
    test_support::HeaderList headers;
    if (!content_type.empty()) headers.emplace_back("Content-Type", content_type);
    return client.request(method, target, body, headers);
  }

  // A null body sends an empty request body, not the text null.
  Json call(const std::string& method, const std::string& target, const Json& body = nullptr) {
    return body_of(send(*teacher_, method, target, body.is_null() ? "" : body.dump()));
  }

  Json create(const Json& body) { return call("POST", "/api/assignments", body); }

  test_support::ServerProcess server_;
  std::unique_ptr<HttpClient> teacher_;
};

// Every assignment route, whatever the method, refuses a client with no session.
TEST_F(AssignmentRoutesTest, EveryRouteNeedsASignIn) {
  HttpClient guest(server_.port());
  const std::vector<std::pair<std::string, std::string>> routes = {
      {"GET", "/api/assignments"},       {"POST", "/api/assignments"},
      {"GET", "/api/assignments/a1"},    {"PUT", "/api/assignments/a1"},
      {"DELETE", "/api/assignments/a1"},
  };
  // Each route answers 401 with the same message even when the body is valid.
  for (const auto& [method, target] : routes) {
    SCOPED_TRACE(method + " " + target);
    const HttpResponse answer = send(guest, method, target, R"({"title": "x"})");
    EXPECT_EQ(answer.status, 401);
    EXPECT_EQ(body_of(answer), Json::parse(R"({"success": false, "message": "未登录"})"));
  }
}

TEST_F(AssignmentRoutesTest, CreationFillsDefaultsAndMakesAnId) {
  // Only title and classNames are given, so every other field shows its default.
  const Json answer = create({{"title", "作业一"}, {"classNames", {"一班"}}});
  EXPECT_EQ(answer["success"], true);
  EXPECT_EQ(answer["message"], "作业创建成功");
  const Json& record = answer["assignment"];
  std::vector<std::string> keys;
  // The key order is checked because the record keeps insertion order: id first, then content
  // fields, then createdBy and the two time stamps.
  for (const auto& item : record.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "description", "gradingPrompt",
                                            "aiToolsEnabled", "autoGradingEnabled", "showAnswer",
                                            "classNames", "questions", "createdBy", "createdAt",
                                            "updatedAt"}));
  EXPECT_TRUE(
      std::regex_match(record["id"].get<std::string>(), std::regex("assignment_[0-9a-f]{10}")));
  EXPECT_EQ(record["description"], "");
  EXPECT_EQ(record["gradingPrompt"], "");
  EXPECT_EQ(record["aiToolsEnabled"], false);
  EXPECT_EQ(record["autoGradingEnabled"], false);
  // showAnswer defaults to true, unlike the two other flags.
  EXPECT_EQ(record["showAnswer"], true);
  EXPECT_EQ(record["questions"], Json::array());
  EXPECT_EQ(record["createdBy"], "teach");
  // On creation both time stamps are the same value; the pattern allows an optional six-digit
  // fraction.
  EXPECT_EQ(record["createdAt"], record["updatedAt"]);
  EXPECT_TRUE(std::regex_match(record["createdAt"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?)")));

  const Json listed = call("GET", "/api/assignments");
  // The list holds exactly the created record, and reading it by id returns the same object.
  EXPECT_EQ(listed, Json({{"success", true}, {"assignments", Json::array({record})}}));
  EXPECT_EQ(call("GET", "/api/assignments/" + record["id"].get<std::string>()),
            Json({{"success", true}, {"assignment", record}}));
}

TEST_F(AssignmentRoutesTest, RequiredFieldsAndDuplicateIdsAreRefused) {
  struct Case {
    std::string body;
    int status;
    std::string message;
  };
  // Cases run in order against one server. title is checked before classNames, an empty title or
  // an empty or null classNames counts as missing, and a wrong type gets its own message. Only the
  // body with id a1 succeeds, so the later a1 meets a duplicate.
  const std::vector<Case> cases = {
      {R"({})", 400, "缺少字段 title"},
      {R"({"classNames": ["一班"]})", 400, "缺少字段 title"},
      {R"({"title": "", "classNames": ["一班"]})", 400, "缺少字段 title"},
      {R"({"title": "t", "classNames": []})", 400, "缺少字段 classNames"},
      {R"({"title": "t", "classNames": null})", 400, "缺少字段 classNames"},
      {R"({"title": "t"})", 400, "缺少字段 classNames"},
      {R"({"title": 5, "classNames": ["一班"]})", 400, "字段 title 类型错误"},
      {R"({"title": "t", "classNames": "一班"})", 400, "字段 classNames 类型错误"},
      {R"({"title": "t", "classNames": ["一班"], "showAnswer": "yes"})", 400,
       "字段 showAnswer 类型错误"},
      {R"({"title": "t", "classNames": ["一班"], "questions": {}})", 400,
       "字段 questions 类型错误"},
      {R"({"title": "t", "classNames": ["一班"], "id": 5})", 400, "字段 id 类型错误"},
      {R"({"title": "t", "classNames": ["一班"], "id": "a1"})", 200, "作业创建成功"},
      {R"({"title": "again", "classNames": ["二班"], "id": "a1"})", 400, "作业ID已存在"},
      {R"([{"title": "t", "classNames": ["一班"]}])", 400, "请求数据必须是JSON对象"},
      {R"("text")", 400, "请求数据必须是JSON对象"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const HttpResponse answer = send(*teacher_, "POST", "/api/assignments", c.body);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(body_of(answer)["message"], c.message);
  }
  // Only the one accepted creation reached the list.
  const Json list = call("GET", "/api/assignments")["assignments"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["title"], "t");
  EXPECT_EQ(list[0]["id"], "a1");

  // Truncated JSON, a non-JSON content type, and an empty body with no header all give 400 for
  // both POST and PUT, and the answer body is not the usual JSON object.
  for (const auto& [body, content_type] : std::vector<std::pair<std::string, std::string>>{
           {"{\"title\": ", "application/json"}, {R"({"title": "t"})", "text/plain"}, {"", ""}}) {
    SCOPED_TRACE(body + " " + content_type);
    for (const char* method : {"POST", "PUT"}) {
      const std::string target =
          method == std::string("POST") ? "/api/assignments" : "/api/assignments/a1";
      const HttpResponse answer = send(*teacher_, method, target, body, content_type);
      EXPECT_EQ(answer.status, 400);
      EXPECT_FALSE(body_of(answer).is_object());
    }
  }
}

TEST_F(AssignmentRoutesTest, ChangesTouchOnlyTheFieldsSent) {
  const Json created = create(Json::parse(R"({"id": "a1", "title": "旧", "description": "d",
      "classNames": ["一班"], "questions": [{"q": 1}]})"))["assignment"];
  // The short pause makes the change's updatedAt differ from the creation time, checked below.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));

  // id and createdBy in the body are ignored and the unknown extra key is not stored, so only
  // title and updatedAt change.
  Json answer = call("PUT", "/api/assignments/a1",
                     Json::parse(R"({"title": "新", "id": "zz", "createdBy": "x", "extra": 1})"));
  EXPECT_EQ(answer["message"], "作业更新成功");
  Json expected = created;
  expected["title"] = "新";
  expected["updatedAt"] = answer["assignment"]["updatedAt"];
  EXPECT_EQ(answer["assignment"], expected);
  EXPECT_NE(answer["assignment"]["updatedAt"], created["updatedAt"]);

  // Unlike creation, a change may set empty or null values; the required-field rules apply only
  // when creating.
  answer = call("PUT", "/api/assignments/a1",
                Json::parse(R"({"title": "", "description": null, "classNames": []})"));
  EXPECT_EQ(answer["assignment"]["title"], "");
  EXPECT_EQ(answer["assignment"]["description"], nullptr);
  EXPECT_EQ(answer["assignment"]["classNames"], Json::array());
  EXPECT_EQ(call("GET", "/api/assignments/a1")["assignment"], answer["assignment"]);

  // Type checks still apply on change, and a non-object body is refused.
  const HttpResponse mistyped =
      send(*teacher_, "PUT", "/api/assignments/a1", R"({"aiToolsEnabled": "yes"})");
  EXPECT_EQ(mistyped.status, 400);
  EXPECT_EQ(body_of(mistyped)["message"], "字段 aiToolsEnabled 类型错误");
  const HttpResponse listed = send(*teacher_, "PUT", "/api/assignments/a1", R"([1])");
  EXPECT_EQ(listed.status, 400);

  // An unknown id gives 404 even with a valid body.
  const HttpResponse missing = send(*teacher_, "PUT", "/api/assignments/nope", R"({"title": "x"})");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(body_of(missing), Json::parse(R"({"success": false, "message": "作业不存在"})"));
}

// Deleting an unknown id must leave both records in place; deleting a1 removes it alone and a2
// stays.
TEST_F(AssignmentRoutesTest, DeletionRemovesEveryRecordOfTheIdAndOnlyThat) {
  create({{"id", "a1"}, {"title", "t"}, {"classNames", {"一班"}}});
  create({{"id", "a2"}, {"title", "t"}, {"classNames", {"一班"}}});

  const HttpResponse missing = send(*teacher_, "DELETE", "/api/assignments/nope");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(body_of(missing)["message"], "作业不存在");
  EXPECT_EQ(call("GET", "/api/assignments")["assignments"].size(), 2u);

  EXPECT_EQ(call("DELETE", "/api/assignments/a1"),
            Json::parse(R"({"success": true, "message": "作业删除成功"})"));
  const Json list = call("GET", "/api/assignments")["assignments"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], "a2");
  // After deletion the id reads as missing, with the same 404 message.
  const HttpResponse gone = send(*teacher_, "GET", "/api/assignments/a1");
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(body_of(gone)["message"], "作业不存在");
}

// Both teachers may use the id same because each has a separate list; deleting as other leaves
// teach's record untouched.
TEST_F(AssignmentRoutesTest, TwoTeachersKeepSeparateLists) {
  HttpClient other(server_.port());
  ASSERT_EQ(test_support::sign_in_teacher(other, "other", kOtherPassword)["success"], true);
  create({{"id", "same"}, {"title", "mine"}, {"classNames", {"一班"}}});
  const Json theirs =
      body_of(send(other, "POST", "/api/assignments",
                   Json({{"id", "same"}, {"title", "theirs"}, {"classNames", {"二班"}}}).dump()));
  // The second teacher's creation with a clashing id succeeds and is stamped with its own
  // username.
  EXPECT_EQ(theirs["success"], true);
  EXPECT_EQ(theirs["assignment"]["createdBy"], "other");

  EXPECT_EQ(body_of(send(other, "DELETE", "/api/assignments/same"))["success"], true);
  EXPECT_EQ(body_of(send(other, "GET", "/api/assignments"))["assignments"], Json::array());
  EXPECT_EQ(call("GET", "/api/assignments/same")["assignment"]["title"], "mine");
}

// Fifty threads post at once on the teacher's session; every creation must succeed with a distinct
// generated id, and the saved file must match the final list.
TEST_F(AssignmentRoutesTest, FiftyConcurrentCreationsLoseNothingAndReachTheDisk) {
  constexpr int kThreads = 50;
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, so no lock is needed around the statuses.
  std::vector<int> statuses(kThreads, 0);
  for (int index = 0; index < kThreads; ++index) {
    threads.emplace_back([this, index, &statuses] {
      // Each thread works on its own copy of the signed-in client.
      HttpClient client = *teacher_;
      const Json body = {{"title", "作业" + std::to_string(index)}, {"classNames", {"一班"}}};
      statuses[index] = send(client, "POST", "/api/assignments", body.dump()).status;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int status : statuses) EXPECT_EQ(status, 200);

  const Json list = call("GET", "/api/assignments")["assignments"];
  ASSERT_EQ(list.size(), static_cast<std::size_t>(kThreads));
  std::set<std::string> ids;
  for (const Json& record : list) ids.insert(record["id"].get<std::string>());
  // Distinct ids show that no two concurrent creations were given the same generated id.
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads));

  // A clean stop writes the changed teacher data, as the auto-save worker would within a minute.
  const auto end = server_.stop(SIGTERM);
  ASSERT_TRUE(end.has_value());
  // Each teacher's list is stored under data/teacher_<username>/assignments.json.
  const Json saved =
      common::read_json_file(server_.home() / "data" / "teacher_teach" / "assignments.json");
  EXPECT_EQ(saved, list);
}

}  // namespace
}  // namespace assignment_test
