#pragma once
// Helpers shared by the data-platform API tests: a started server, JSON answers, multipart
// bodies, sign-in, account edits and snapshots of the files a request may have written.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/crypto.h"
#include "common/json_file.h"
#include "common/passwords.h"
#include "support/http_client.h"
#include "support/server_process.h"

namespace submission_tests {

namespace fs = std::filesystem;
using common::Json;
using test_support::HeaderList;
using test_support::HttpClient;
using test_support::HttpResponse;
using test_support::ServerProcess;

// The answer body as JSON (discarded when it is not JSON).
inline Json json_of(const HttpResponse& response) {
  return Json::parse(response.body, nullptr, false);
}

// A multipart/form-data body built part by part.
class MultipartBody {
 public:
  MultipartBody() : boundary_("----classroom-test-" + common::random_hex(8)) {}

  MultipartBody& field(const std::string& name, const std::string& value) {
    body_ += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + name +
             "\"\r\n\r\n" + value + "\r\n";
    return *this;
  }

  MultipartBody& file(const std::string& field_name, const std::string& filename,
                      const std::string& content,
                      const std::string& content_type = "application/octet-stream") {
    body_ += "--" + boundary_ + "\r\nContent-Disposition: form-data; name=\"" + field_name +
             "\"; filename=\"" + filename + "\"\r\nContent-Type: " + content_type + "\r\n\r\n" +
             content + "\r\n";
    return *this;
  }

  std::string text() const { return body_ + "--" + boundary_ + "--\r\n"; }
  HeaderList headers() const {
    return {{"Content-Type", "multipart/form-data; boundary=" + boundary_}};
  }

 private:
  std::string boundary_;
  std::string body_;
};

inline HttpResponse post_multipart(HttpClient& client, const MultipartBody& body) {
  return client.request("POST", "/api/submit", body.text(), body.headers());
}

inline HttpResponse post_json(HttpClient& client, const Json& body) {
  return client.post_json("/api/submit", body.dump());
}

// Every path below the folder, relative to it (folders end in "/").
inline std::set<std::string> tree_of(const fs::path& folder) {
  std::set<std::string> paths;
  std::error_code error;
  if (!fs::exists(folder, error)) return paths;
  for (auto entry = fs::recursive_directory_iterator(folder, error);
       entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    std::string relative = fs::relative(entry->path(), folder).string();
    if (entry->is_directory()) relative += "/";
    paths.insert(relative);
  }
  return paths;
}

// The record files of one activity of a site, by name.
inline std::vector<fs::path> record_files(const fs::path& home, const std::string& teacher,
                                          const std::string& task) {
  std::vector<fs::path> files;
  const fs::path folder = home / "templates" / teacher / "data" / task;
  std::error_code error;
  if (!fs::is_directory(folder, error)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Starts the server or fails the test with its output.
inline void start_or_fail(ServerProcess& server) { ASSERT_TRUE(server.start()) << server.output(); }

// Signs a teacher in on the client's cookie jar with the two requests of the sign-in page.
inline bool sign_in_teacher(HttpClient& client, const std::string& username,
                            const std::string& password) {
  client.keep_cookies(true);
  const Json captcha = json_of(client.get("/api/captcha"));
  if (!captcha.is_object() || !captcha.contains("token") || !captcha.contains("test_code")) {
    return false;
  }
  Json body = {{"username", username},
               {"password", password},
               {"captcha_token", captcha["token"]},
               {"captcha_code", captcha["test_code"]}};
  const Json answer = json_of(client.post_json("/api/login/teacher", body.dump()));
  return answer.is_object() && answer.value("success", false);
}

// Edits the running server's account store (read afresh by every account operation).
template <typename Change>
void change_accounts(const ServerProcess& server, Change change) {
  const fs::path store = server.home() / "data" / "accounts.json";
  Json accounts = common::read_json_file(store);
  change(accounts);
  common::write_json_file(store, accounts);
}

// Gives the default teacher `teach` an access key.
inline void set_user_key(const ServerProcess& server, const std::string& username,
                         const std::string& user_key) {
  change_accounts(server, [&](Json& accounts) {
    for (Json& teacher : accounts["teachers"]) {
      if (teacher.value("username", "") == username) teacher["user_key"] = user_key;
    }
  });
}

// Adds a teacher account with a hashed password and makes its site folder.
inline void add_teacher(const ServerProcess& server, const std::string& username,
                        const std::string& password, const std::string& role) {
  change_accounts(server, [&](Json& accounts) {
    Json teacher = {{"username", username}, {"name", username}, {"role", role}, {"user_key", ""}};
    teacher["password_hash"] = common::hash_password(password);
    accounts["teachers"].push_back(teacher);
  });
  fs::create_directories(server.home() / "templates" / username);
}

}  // namespace submission_tests
