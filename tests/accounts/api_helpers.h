#pragma once
// Shared pieces of the account API tests: a started server with the administrator signed in,
// JSON answers, and helpers for the test-build clock and for creating teachers.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/json_file.h"
#include "support/http_client.h"
#include "support/json_body.h"
#include "support/server_process.h"
#include "support/sign_in.h"

namespace accounts_test {

using common::Json;
using test_support::HttpClient;
using test_support::HttpResponse;

// The answer's body as JSON (discarded when it is not JSON).
using test_support::body_of;

inline HttpResponse send_json(HttpClient& client, const std::string& method,
                              const std::string& target, const Json& body) {
  return client.request(method, target, body.dump(), {{"Content-Type", "application/json"}});
}

inline Json post(HttpClient& client, const std::string& target, const Json& body) {
  return body_of(client.post_json(target, body.dump()));
}

// Moves the server's account clock forward (test builds only).
inline void advance_clock(HttpClient& client, double seconds) {
  const HttpResponse answer =
      client.request("POST", "/api/test-hooks/advance-clock?seconds=" + std::to_string(seconds));
  ASSERT_EQ(answer.status, 200) << answer.body;
}

// The default teacher `teach`, an administrator in every started server.
inline constexpr const char* kAdmin = "teach";

// A fixture with a started server and a client signed in as the administrator.
class ServerTest : public ::testing::Test {
 protected:
  // Environment overrides must be set before start_server.
  void start_server() {
    ASSERT_TRUE(server_.start()) << server_.output();
    admin_ = std::make_unique<HttpClient>(server_.port());
    const Json answer =
        test_support::sign_in_teacher(*admin_, kAdmin, test_support::kDefaultTeacherPassword);
    ASSERT_EQ(answer.value("success", false), true) << answer.dump();
  }

  HttpClient new_client() { return HttpClient(server_.port()); }

  // Creates a teacher through the administration route; extra fields go along.
  void create_teacher(const std::string& username, const std::string& password,
                      Json extra = Json::object()) {
    extra["username"] = username;
    extra["password"] = password;
    const Json answer = post(*admin_, "/api/admin/teachers", extra);
    ASSERT_EQ(answer.value("success", false), true) << answer.dump();
  }

  // A new client signed in as the teacher; fails the test when the sign-in fails.
  HttpClient signed_in(const std::string& username, const std::string& password) {
    HttpClient client(server_.port());
    const Json answer = test_support::sign_in_teacher(client, username, password);
    EXPECT_EQ(answer.value("success", false), true) << answer.dump();
    return client;
  }

  // The teacher record as stored now in data/accounts.json, or null.
  Json stored_teacher(const std::string& username) {
    const Json accounts = common::read_json_file(server_.home() / "data" / "accounts.json");
    for (const Json& teacher : accounts["teachers"]) {
      if (teacher.value("username", "") == username) return teacher;
    }
    return nullptr;
  }

  test_support::ServerProcess server_;
  std::unique_ptr<HttpClient> admin_;
};

}  // namespace accounts_test
