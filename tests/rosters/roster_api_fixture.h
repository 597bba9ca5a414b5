#pragma once
// A started server whose account store holds an administrator and three teachers, with the
// administrator signed in, and helpers for JSON requests and the stored roster.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/json_file.h"
#include "support/http_client.h"
#include "support/json_body.h"
#include "support/server_process.h"
#include "support/sign_in.h"
#include "web/url.h"

namespace rosters_test {

using common::Json;
using test_support::HttpClient;
using test_support::HttpResponse;

inline constexpr const char* kStudentPassword = "246800";
inline constexpr const char* kTeacherPassword = "pw-teacher";

// teach: administrator; wang "王老师" and li "李老师": teachers; zhao: a teacher without a name.
inline Json initial_store() {
  Json store = Json::parse(R"({"teachers": [
      {"username": "teach", "name": "教师", "role": "admin"},
      {"username": "wang", "name": "王老师", "role": "teacher"},
      {"username": "li", "name": "李老师", "role": "teacher"},
      {"username": "zhao", "role": "teacher"}],
    "students": [], "classes": []})");
  store["teachers"][0]["password"] = test_support::kDefaultTeacherPassword;
  for (int index = 1; index < 4; ++index) store["teachers"][index]["password"] = kTeacherPassword;
  return store;
}

using test_support::body_of;

// One path segment, percent-encoded.
inline std::string segment(const std::string& text) { return web::percent_encode(text); }

class RosterApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::write_text_file(accounts_file(), common::to_stored_text(initial_store()));
    server_.set_environment("DEFAULT_STUDENT_PASSWORD", std::string(kStudentPassword));
    ASSERT_TRUE(server_.start()) << server_.output();
    admin_ =
        std::make_unique<HttpClient>(signed_in("teach", test_support::kDefaultTeacherPassword));
  }

  HttpClient signed_in(const std::string& username, const std::string& password) {
    HttpClient client(server_.port());
    const Json answer = test_support::sign_in_teacher(client, username, password);
    EXPECT_EQ(answer.value("success", false), true) << username << ": " << answer.dump();
    return client;
  }

  // A request with a JSON text body (any text: the tests also send malformed ones).
  static HttpResponse send(HttpClient& client, const std::string& method, const std::string& target,
                           const std::string& body = "",
                           const std::string& content_type = "application/json") {
    test_support::HeaderList headers;
    if (!content_type.empty()) headers.emplace_back("Content-Type", content_type);
    return client.request(method, target, body, headers);
  }

  static Json send_json(HttpClient& client, const std::string& method, const std::string& target,
                        const Json& body) {
    return body_of(send(client, method, target, body.dump()));
  }

  std::filesystem::path accounts_file() const { return server_.home() / "data" / "accounts.json"; }
  Json stored() const { return common::read_json_file(accounts_file()); }

  test_support::ServerProcess server_;
  std::unique_ptr<HttpClient> admin_;
};

}  // namespace rosters_test
