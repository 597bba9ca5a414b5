/*
 * Starts one server process per suite. The administrator creates the two teachers through the
 * admin route, and each teacher then signs in on a client of its own. Tests get those clients plus
 * helpers that send JSON or multipart requests and snapshot folders on disk. All state is static,
 * so every test of a suite shares one server, its sessions and the site folders, and files one
 * test writes stay for the next. SetUpTestSuite must have run before any accessor is used.
 */
#pragma once
// A started server shared by the teacher-site API tests of one suite: the administrator `teach`
// and two ordinary teachers, alice and bob, each signed in on a client of their own.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/json_file.h"
#include "support/http_client.h"
#include "support/json_body.h"
#include "support/server_process.h"
#include "support/sign_in.h"
#include "web/url.h"

namespace teacher_apis_test {

namespace fs = std::filesystem;
using common::Json;
using test_support::HttpClient;
using test_support::HttpResponse;

using test_support::body_of;

// Percent-encodes text for a query string or path segment, so hostile paths holding slashes, NUL
// or control bytes reach the server byte for byte.
inline std::string encode(const std::string& text) { return web::percent_encode(text); }

// One part of a multipart body; a file part when `filename` is set.
struct FormPart {
  std::string name;
  std::string value;
  // When set, the part gets a filename attribute and an octet-stream type, so the server takes
  // value as the uploaded file's bytes; unset, value is a plain form field.
  std::optional<std::string> filename{};
};

class SiteApiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new test_support::ServerProcess();
    fs::create_directories(server_->outside() / "tmp");
    // Sends the server's temporary files to a folder outside the sites, which the archive tests
    // watch to see it emptied after each download.
    server_->set_environment("TMPDIR", (server_->outside() / "tmp").string());
    ASSERT_TRUE(server_->start()) << server_->output();
    admin_ = new HttpClient(server_->port());
    const Json signed_in =
        test_support::sign_in_teacher(*admin_, "teach", test_support::kDefaultTeacherPassword);
    ASSERT_EQ(signed_in.value("success", false), true) << signed_in.dump();
    // Each teacher is created by the signed-in administrator with one shared password, then signed
    // in on a fresh client so its session stays apart from the others'.
    for (const char* teacher : {"alice", "bob"}) {
      const Json created = body_of(admin_->post_json(
          "/api/admin/teachers", Json({{"username", teacher}, {"password", "pw-12345"}}).dump()));
      ASSERT_EQ(created.value("success", false), true) << created.dump();
      auto client = std::make_unique<HttpClient>(server_->port());
      const Json answer = test_support::sign_in_teacher(*client, teacher, "pw-12345");
      ASSERT_EQ(answer.value("success", false), true) << answer.dump();
      clients_[teacher] = std::move(client);
    }
  }

  static void TearDownTestSuite() {
    // A server no longer running at teardown ended during the suite; its output is reported as a
    // failure.
    if (server_ != nullptr && !server_->running()) {
      ADD_FAILURE() << "the server ended early:\n" << server_->output();
    }
    clients_.clear();
    delete admin_;
    admin_ = nullptr;
    delete server_;
    server_ = nullptr;
  }

  static test_support::ServerProcess& server() { return *server_; }
  static HttpClient& admin() { return *admin_; }
  static HttpClient& alice() { return *clients_.at("alice"); }
  static HttpClient& bob() { return *clients_.at("bob"); }
  // A new client that never signed in, built on each call, for checking that routes refuse
  // requests without a session.
  static HttpClient anonymous() { return HttpClient(server_->port()); }

  static fs::path templates() { return server_->home() / "templates"; }
  static fs::path site(const std::string& teacher) { return templates() / teacher; }
  static fs::path temporary_area() { return server_->outside() / "tmp"; }

  static void write(const fs::path& file, const std::string& text = "x") {
    test_support::write_text_file(file, text);
  }
  static std::string read(const fs::path& file) { return test_support::read_text_file(file); }

  static HttpResponse send_json(HttpClient& client, const std::string& method,
                                const std::string& target, const Json& body) {
    return client.request(method, target, body.dump(), {{"Content-Type", "application/json"}});
  }
  static HttpResponse post(HttpClient& client, const std::string& target, const Json& body) {
    return send_json(client, "POST", target, body);
  }

  static HttpResponse post_form(HttpClient& client, const std::string& target,
                                const std::vector<FormPart>& parts) {
    const std::string boundary = "----site-test-boundary-7d2f";
    std::string body;
    for (const FormPart& part : parts) {
      // Each part is a delimiter line, a Content-Disposition header with the name and optional
      // filename, a blank line, then the value and CRLF; names are inserted exactly as given.
      body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + part.name + "\"";
      if (part.filename) {
        body += "; filename=\"" + *part.filename + "\"\r\nContent-Type: application/octet-stream";
      }
      body += "\r\n\r\n" + part.value + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return client.request("POST", target, body,
                          {{"Content-Type", "multipart/form-data; boundary=" + boundary}});
  }

  // Every path below `folder` with its content (files) or "/" (folders), links as "->target".
  static std::map<std::string, std::string> tree(const fs::path& folder) {
    std::map<std::string, std::string> found;
    std::error_code error;
    if (!fs::exists(folder, error)) return found;
    // Without follow options the iterator does not descend into linked folders, so a link's target
    // is never listed.
    for (auto entry = fs::recursive_directory_iterator(folder);
         entry != fs::recursive_directory_iterator(); ++entry) {
      const std::string relative = entry->path().lexically_relative(folder).string();
      // The link test comes first because is_directory and reading follow links: a link to a
      // folder would show as "/", and a link to a file would be read through.
      if (entry->is_symlink()) {
        found[relative] = "->" + fs::read_symlink(entry->path()).string();
      } else if (entry->is_directory()) {
        found[relative] = "/";
      } else {
        found[relative] = read(entry->path());
      }
    }
    return found;
  }

 private:
  static inline test_support::ServerProcess* server_ = nullptr;
  static inline HttpClient* admin_ = nullptr;
  static inline std::map<std::string, std::unique_ptr<HttpClient>> clients_;
};

}  // namespace teacher_apis_test
