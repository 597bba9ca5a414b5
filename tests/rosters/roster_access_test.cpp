// Who may use the roster routes: nobody without a sign-in, only administrators for changes
// (refused before the body is looked at), and a damaged store answering 500.

#include <thread>
#include <vector>

#include "roster_api_fixture.h"

namespace rosters_test {
namespace {

// One roster route, with the message a non-administrator gets on it.
struct Route {
  const char* method;
  const char* target;
  const char* forbidden;  // the 403 message, or null for a reading route
};

// Reading routes have a null message and are skipped in the test for non-administrators.
const std::vector<Route> kRoutes = {
    {"GET", "/api/classes", nullptr},
    {"POST", "/api/classes", "权限不足，只有管理员可以创建班级"},
    {"PUT", "/api/classes/one", "权限不足，只有管理员可以更新班级"},
    {"DELETE", "/api/classes/one", "权限不足，只有管理员可以删除班级"},
    {"DELETE", "/api/classes/batch-delete", "权限不足，只有管理员可以批量删除班级"},
    {"GET", "/api/students", nullptr},
    {"POST", "/api/students", "权限不足，只有管理员可以添加学生"},
    {"POST", "/api/students/batch", "权限不足，只有管理员可以批量添加学生"},
    {"DELETE", "/api/students/1001", "权限不足，只有管理员可以删除学生"},
};

using RosterAccessTest = RosterApiTest;

TEST_F(RosterAccessTest, EveryRouteNeedsASignIn) {
  // A client that has never signed in must get 401 on every route, even with a valid body.
  HttpClient guest(server_.port());
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(std::string(route.method) + " " + route.target);
    const HttpResponse answer = send(guest, route.method, route.target, R"({"name": "x"})");
    EXPECT_EQ(answer.status, 401);
    EXPECT_EQ(body_of(answer), Json::parse(R"({"success": false, "message": "未登录"})"));
  }
}

TEST_F(RosterAccessTest, TeachersWhoAreNotAdministratorsCannotChangeTheRoster) {
  HttpClient wang = signed_in("wang", kTeacherPassword);
  const std::string before = test_support::read_text_file(accounts_file());
  for (const Route& route : kRoutes) {
    if (route.forbidden == nullptr) continue;
    // Invalid JSON, a list and an empty body get the same 403, so the role check comes before the
    // body is read.
    for (const std::string body : {R"({"name": "x", "id": "1"})", "not json", "[1, 2]", ""}) {
      SCOPED_TRACE(std::string(route.method) + " " + route.target + " " + body);
      const HttpResponse answer = send(wang, route.method, route.target, body);
      EXPECT_EQ(answer.status, 403);
      EXPECT_EQ(body_of(answer)["message"], route.forbidden);
      EXPECT_EQ(body_of(answer)["success"], false);
    }
  }
  EXPECT_EQ(test_support::read_text_file(accounts_file()), before);
}

TEST_F(RosterAccessTest, ADamagedStoreMakesTheReadingRoutesAnswer500) {
  // The store is cut off in the middle of a list, so parsing it fails.
  test_support::write_text_file(accounts_file(), R"({"teachers": [)");
  for (const char* target : {"/api/classes", "/api/students"}) {
    SCOPED_TRACE(target);
    const HttpResponse answer = send(*admin_, "GET", target);
    EXPECT_EQ(answer.status, 500);
    const Json body = body_of(answer);
    EXPECT_EQ(body["success"], false);
    // The parser's error text reaches the reply message.
    EXPECT_NE(body["message"].get<std::string>().find("parse error"), std::string::npos);
  }
  // The damaged file must not be overwritten by a read.
  EXPECT_EQ(test_support::read_text_file(accounts_file()), R"({"teachers": [)");
}

// Classes and students share accounts.json; assignments share the teacher data cache.
TEST_F(RosterAccessTest, FiftyClientsAddingClassesStudentsAndAssignmentsAtOnceLoseNothing) {
  // 50 threads each add a class, a student and an assignment for that class at the same time. Each
  // uses its own copy of the signed-in administrator client.
  constexpr int kThreads = 50;
  std::vector<std::thread> threads;
  // Thread i writes only slots 3i to 3i+2, so the threads never share a slot and need no lock.
  std::vector<int> statuses(3 * kThreads, 0);
  for (int index = 0; index < kThreads; ++index) {
    threads.emplace_back([this, index, &statuses] {
      HttpClient client = *admin_;
      const std::string suffix = std::to_string(index);
      statuses[3 * index] =
          send(client, "POST", "/api/classes", Json({{"name", "班" + suffix}}).dump()).status;
      statuses[3 * index + 1] =
          send(client, "POST", "/api/students", Json({{"id", "s" + suffix}}).dump()).status;
      const Json assignment = {{"title", "作业" + suffix}, {"classNames", {"班" + suffix}}};
      statuses[3 * index + 2] = send(client, "POST", "/api/assignments", assignment.dump()).status;
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (int status : statuses) EXPECT_EQ(status, 200);
  const Json store = stored();
  // Exactly 50 of each kind shows that no concurrent write overwrote another.
  EXPECT_EQ(store["classes"].size(), static_cast<std::size_t>(kThreads));
  EXPECT_EQ(store["students"].size(), static_cast<std::size_t>(kThreads));
  EXPECT_EQ(body_of(send(*admin_, "GET", "/api/classes"))["classes"].size(),
            static_cast<std::size_t>(kThreads));
  EXPECT_EQ(body_of(send(*admin_, "GET", "/api/assignments"))["assignments"].size(),
            static_cast<std::size_t>(kThreads));
}

}  // namespace
}  // namespace rosters_test
