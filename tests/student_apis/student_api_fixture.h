/*
 * Starts one server process per test: SetUp writes the account store to data/accounts.json and
 * sets DEFAULT_STUDENT_PASSWORD before start(), then signs teach and wang in on two clients that
 * last as long as the test. The helpers fall in two groups. HTTP helpers post the private-student
 * sign-in, add and list private students, or send any body with a chosen Content-Type. File
 * helpers build paths under home/templates/<teacher> to read student.json directly or to lay out
 * folders, .task.json metadata and files. A student can sign in only after add_student has created
 * it for that teacher.
 */
#pragma once
// A started server whose account store holds an administrator and three teachers, with teach
// and wang signed in, and helpers for private students, site folders and student sign-in.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/json_file.h"
#include "support/http_client.h"
#include "support/json_body.h"
#include "support/server_process.h"
#include "support/sign_in.h"
#include "web/url.h"

namespace student_apis_test {

namespace fs = std::filesystem;
using common::Json;
using test_support::HttpClient;
using test_support::HttpResponse;

// Handed to the server through the DEFAULT_STUDENT_PASSWORD environment variable in SetUp.
inline constexpr const char* kDefaultStudentPassword = "246800";
// Shared by wang, li and zhao; teach uses test_support's default teacher password instead.
inline constexpr const char* kTeacherPassword = "pw-teacher";
// Matches wang's phone in initial_store, so a student of wang signs in by sending this as
// teacherPhone.
inline constexpr const char* kWangPhone = "13800000001";

// teach: administrator; wang "王老师" and li "李老师": teachers with phones; zhao: no name.
inline Json initial_store() {
  Json store = Json::parse(R"({"teachers": [
      {"username": "teach", "name": "教师", "role": "admin", "phone": "13900000000"},
      {"username": "wang", "name": "王老师", "role": "teacher", "phone": "13800000001"},
      {"username": "li", "name": "李老师", "role": "teacher", "phone": "13800000002"},
      {"username": "zhao", "role": "teacher"}],
    "students": [], "classes": []})");
  // Passwords are set by array position: index 0 is teach and the loop covers 1 to 3 (wang, li,
  // zhao), so reordering the teachers in the literal would hand out the wrong passwords.
  store["teachers"][0]["password"] = test_support::kDefaultTeacherPassword;
  for (int index = 1; index < 4; ++index) store["teachers"][index]["password"] = kTeacherPassword;
  return store;
}

using test_support::body_of;

// Used to put paths with slashes, dots and backslashes into query strings.
inline std::string encode(const std::string& text) { return web::percent_encode(text); }

class StudentApiTest : public ::testing::Test {
 protected:
  // The account file and the environment must be set before start(), because they are what the
  // launched process starts with.
  void SetUp() override {
    test_support::write_text_file(server_.home() / "data" / "accounts.json",
                                  common::to_stored_text(initial_store()));
    server_.set_environment("DEFAULT_STUDENT_PASSWORD", std::string(kDefaultStudentPassword));
    // A fatal failure here ends SetUp before any sign-in, and gtest then skips the test body.
    ASSERT_TRUE(server_.start()) << server_.output();
    teach_ = std::make_unique<HttpClient>(
        signed_in_teacher("teach", test_support::kDefaultTeacherPassword));
    wang_ = std::make_unique<HttpClient>(signed_in_teacher("wang", kTeacherPassword));
  }

  // The client is returned even when sign-in fails; the EXPECT only marks the test as failed.
  HttpClient signed_in_teacher(const std::string& username, const std::string& password) {
    HttpClient client(server_.port());
    const Json answer = test_support::sign_in_teacher(client, username, password);
    EXPECT_EQ(answer.value("success", false), true) << username << ": " << answer.dump();
    return client;
  }

  // A fresh client that posts the private-student sign-in; the answer is kept in `answer`.
  HttpClient student_client(const Json& body, Json* answer = nullptr) {
    HttpClient client(server_.port());
    // Turned on before the sign-in post, so the client keeps what the answer sets and uses it on
    // later requests.
    client.keep_cookies(true);
    const Json result = body_of(client.post_json("/api/login/private-student", body.dump()));
    if (answer != nullptr) *answer = result;
    return client;
  }

  // teacher is sent as teacherPhone; the tests pass a username such as "teach" or a phone such as
  // kWangPhone, e.g. ("teach", "S1", "pw") posts
  // {"teacherPhone":"teach","studentId":"S1","password":"pw"}.
  HttpClient signed_in_student(const std::string& teacher, const Json& id,
                               const std::string& password) {
    Json answer;
    HttpClient client = student_client(
        Json{{"teacherPhone", teacher}, {"studentId", id}, {"password", password}}, &answer);
    EXPECT_EQ(answer.value("success", false), true) << answer.dump();
    return client;
  }

  // A request with any body text (the tests also send malformed ones).
  static HttpResponse send(HttpClient& client, const std::string& method, const std::string& target,
                           const std::string& body = "",
                           const std::string& content_type = "application/json") {
    test_support::HeaderList headers;
    // An empty content_type sends no Content-Type header at all.
    if (!content_type.empty()) headers.emplace_back("Content-Type", content_type);
    return client.request(method, target, body, headers);
  }

  static HttpResponse send_json(HttpClient& client, const std::string& method,
                                const std::string& target, const Json& body) {
    return send(client, method, target, body.dump());
  }

  // Adds one private student through the route and expects success.
  void add_student(HttpClient& client, const Json& body) {
    const HttpResponse response = send_json(client, "POST", "/api/teacher/private-students", body);
    // An ASSERT inside a void helper only leaves the helper; the calling test goes on after the
    // failure is recorded.
    ASSERT_EQ(response.status, 200) << response.body;
  }

  Json listed_students(HttpClient& client) {
    return body_of(client.get("/api/teacher/private-students"))["students"];
  }

  fs::path site(const std::string& teacher) const { return server_.home() / "templates" / teacher; }
  fs::path students_file(const std::string& teacher) const {
    return site(teacher) / "student.json";
  }
  Json stored_students(const std::string& teacher) const {
    // Reads student.json from disk instead of over HTTP, so a test can check what the server
    // actually stored.
    return common::read_json_file(students_file(teacher));
  }
  std::string stored_text(const std::string& teacher) const {
    return test_support::read_text_file(students_file(teacher));
  }

  // Makes the folder below the teacher's site, with the metadata when one is given.
  void make_folder(const std::string& teacher, const std::string& relative,
                   const Json& metadata = Json()) {
    // For example, make_folder("teach", "open", {{"allowPrivateStudents", true}}) creates
    // templates/teach/open and writes its .task.json; with the default null metadata, only the
    // folder is made.
    const fs::path folder = site(teacher) / relative;
    fs::create_directories(folder);
    if (!metadata.is_null()) {
      test_support::write_text_file(folder / ".task.json", common::to_stored_text(metadata));
    }
  }

  void make_file(const std::string& teacher, const std::string& relative,
                 const std::string& text = "x") {
    // Writes text, "x" by default, at the path below the teacher's site.
    test_support::write_text_file(site(teacher) / relative, text);
  }

  test_support::ServerProcess server_;
  // Held by pointer because the clients can only be made once the server is up and its port is
  // known.
  std::unique_ptr<HttpClient> teach_;
  std::unique_ptr<HttpClient> wang_;
};

}  // namespace student_apis_test
