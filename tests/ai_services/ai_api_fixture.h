#pragma once
// Shared set-up of the AI API tests: a local model service on 127.0.0.1 that speaks the
// chat-completions and image protocols and records what it gets, and a started server whose
// settings point the text and image models at it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/folders.h"
#include "common/json_file.h"
#include "local_ai_service.h"
#include "submissions/page_prompt_template.h"
#include "support/http_client.h"
#include "support/server_process.h"
#include "support/sign_in.h"

namespace ai_test {

using common::Json;
using test_support::HttpClient;
using test_support::HttpResponse;

inline constexpr const char* kTextKey = "sk-text-key-0123456789abcdef";
inline constexpr const char* kImageKey = "sk-image-key-9876543210";
inline constexpr const char* kTextPath = "/compatible-mode/v1";
inline constexpr const char* kImagePath = "/api/v1/services/aigc/multimodal-generation/generation";
inline const std::string kGeneratedPage = "<!DOCTYPE html><html><body>生成的页面</body></html>";
inline const std::string kPicture = std::string("\x89PNG\r\n\x1a\n\0\x01picture-bytes", 23);

// A status and the parsed JSON answer (null when the body is not JSON).
struct JsonAnswer {
  int status = 0;
  Json body;
  std::string message() const { return body.is_object() ? body.value("message", "") : ""; }
};

inline JsonAnswer as_json_answer(const HttpResponse& response) {
  return {response.status, Json::parse(response.body, nullptr, false)};
}

inline JsonAnswer post(HttpClient& client, const std::string& target, const Json& body) {
  return as_json_answer(client.post_json(target, body.dump()));
}

inline JsonAnswer post_raw(HttpClient& client, const std::string& target, const std::string& body,
                           const std::string& content_type) {
  return as_json_answer(client.request("POST", target, body, {{"Content-Type", content_type}}));
}

inline JsonAnswer get(HttpClient& client, const std::string& target) {
  return as_json_answer(client.get(target));
}

class AiApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The prompt template the server reads from its resource folder, for exact comparisons.
    common::set_resource_folder(CLASSROOM_SOURCE_DIR);
    service_ = std::make_unique<LocalAiService>(
        [this](const RecordedRequest& request) { return answer(request); });
    server_.set_environment("AI_TEXT_BASE_URL", service_->address() + kTextPath);
    server_.set_environment("AI_TEXT_API_KEY", kTextKey);
    server_.set_environment("AI_IMAGE_BASE_URL", service_->address() + kImagePath);
    server_.set_environment("AI_IMAGE_API_KEY", kImageKey);
    prepare_server(server_);
    ASSERT_TRUE(server_.start()) << server_.output();
    admin_ = std::make_unique<HttpClient>(server_.port());
    const Json signed_in =
        test_support::sign_in_teacher(*admin_, "teach", test_support::kDefaultTeacherPassword);
    ASSERT_TRUE(signed_in.is_object() && signed_in.value("success", false)) << signed_in.dump();
  }

  void TearDown() override {
    server_.stop(SIGTERM);
    service_.reset();
  }

  // A hook for tests that need more settings before the start.
  virtual void prepare_server(test_support::ServerProcess&) {}

  // What the local service answers: the test's own responder when set, else a page for a
  // chat-completions request, an image address for an image request, the picture for a GET.
  CannedAnswer answer(const RecordedRequest& request) {
    {
      std::lock_guard<std::mutex> lock(responder_mutex_);
      if (responder_) return responder_(request);
    }
    return standard_answer(request);
  }

  CannedAnswer standard_answer(const RecordedRequest& request) const {
    if (request.method == "GET") return {200, kPicture, "image/png"};
    if (request.target.find("multimodal-generation") != std::string::npos) {
      const Json image_answer = {
          {"output",
           {{"choices",
             Json::array({{{"finish_reason", "stop"},
                           {"message",
                            {{"role", "assistant"},
                             {"content", Json::array({{{"image", service_->address() +
                                                                     "/picture/cat.png"}}})}}}}})}}},
          {"request_id", "local"}};
      return {200, image_answer.dump()};
    }
    return {200, chat_answer("这是页面：\n```html\n" + kGeneratedPage + "\n```")};
  }

  void respond_with(std::function<CannedAnswer(const RecordedRequest&)> responder) {
    std::lock_guard<std::mutex> lock(responder_mutex_);
    responder_ = std::move(responder);
  }

  // Makes a teacher account with the role "teacher" and signs a new client in with it.
  std::unique_ptr<HttpClient> sign_in_new_teacher(const std::string& username) {
    const JsonAnswer created =
        post(*admin_, "/api/admin/teachers",
             {{"username", username}, {"password", "secret-pass-1"}, {"role", "teacher"}});
    EXPECT_TRUE(created.body.value("success", false)) << created.body.dump();
    auto client = std::make_unique<HttpClient>(server_.port());
    const Json signed_in = test_support::sign_in_teacher(*client, username, "secret-pass-1");
    EXPECT_TRUE(signed_in.is_object() && signed_in.value("success", false)) << signed_in.dump();
    return client;
  }

  std::filesystem::path site(const std::string& teacher = "teach") const {
    return server_.home() / "templates" / teacher;
  }

  // The chat-completions requests the model service received, parsed.
  std::vector<Json> model_requests() const {
    std::vector<Json> found;
    for (const auto& request : service_->requests()) {
      if (request.target.find("/chat/completions") != std::string::npos) {
        found.push_back(Json::parse(request.body));
      }
    }
    return found;
  }

  // The user message of the last chat-completions request.
  std::string last_prompt() const {
    const auto requests = model_requests();
    if (requests.empty()) return {};
    return requests.back()["messages"][1]["content"].get<std::string>();
  }

  std::string server_log() const { return server_.output(); }

  test_support::ServerProcess server_;
  std::unique_ptr<LocalAiService> service_;
  std::unique_ptr<HttpClient> admin_;
  std::mutex responder_mutex_;
  std::function<CannedAnswer(const RecordedRequest&)> responder_;
};

}  // namespace ai_test
