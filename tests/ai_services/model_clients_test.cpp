// The text-model and image-model clients against local services on 127.0.0.1 that record the
// requests they get.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <memory>

#include "ai_services/image_client.h"
#include "ai_services/text_model_client.h"
#include "ai_services/unicode_text.h"
#include "common/settings.h"
#include "local_ai_service.h"
#include "support/server_process.h"

namespace ai_services {
namespace {

using common::Json;
using ai_test::CannedAnswer;
using ai_test::LocalAiService;
using ai_test::RecordedRequest;

const std::string kDocument = "<!DOCTYPE html><html><body>页面</body></html>";

// Runs `action` and gives what it logged.
template <typename Action>
std::string logged_by(Action action) {
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

TEST(TextModelClient, SendsTheExactRequestAndExtractsThePage) {
  LocalAiService service([](const RecordedRequest&) {
    return CannedAnswer{200, ai_test::chat_answer("好的\n```html\n" + kDocument + "\n```")};
  });
  std::optional<std::string> page;
  const std::string log = logged_by([&] {
    page = call_ai_model_for_html("做一个测验", "qwen3.5-plus", service.address() + "/v1",
                                  "sk-secret-key-123456");
  });
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, kDocument);

  ASSERT_EQ(service.request_count(), 1u);
  const RecordedRequest request = service.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/v1/chat/completions");
  EXPECT_EQ(request.header("authorization"), "Bearer sk-secret-key-123456");
  EXPECT_EQ(request.header("content-type"), "application/json");
  const std::string expected_body =
      R"({"model":"qwen3.5-plus","messages":[{"role":"system","content":")" +
      std::string(kPageSystemMessage) +
      R"("},{"role":"user","content":"做一个测验"}],"max_tokens":30000,"temperature":0.7})";
  EXPECT_EQ(request.body, expected_body);

  EXPECT_NE(log.find("--- 进入 call_ai_model_for_html ---"), std::string::npos);
  EXPECT_NE(log.find("📤 发送请求至: " + service.address() + "/v1/chat/completions"),
            std::string::npos);
  EXPECT_NE(log.find("📦 请求体摘要: {\"model\":\"qwen3.5-plus\""), std::string::npos);
  EXPECT_NE(log.find("📡 AI API响应状态码: 200"), std::string::npos);
  EXPECT_NE(log.find("✅ AI API调用成功"), std::string::npos);
  EXPECT_NE(log.find("📊 token 使用: {\"prompt_tokens\":10"), std::string::npos);
  EXPECT_NE(log.find("✅ 提取后 HTML 长度: " + std::to_string(character_count(kDocument)) + " 字符"), std::string::npos);
  EXPECT_EQ(log.find("sk-secret"), std::string::npos) << "the key is never logged";
}

TEST(TextModelClient, TrailingSlashOfTheBaseIsKept) {
  LocalAiService service(
      [](const RecordedRequest&) { return CannedAnswer{200, ai_test::chat_answer(kDocument)}; });
  logged_by([&] { call_ai_model_for_html("p", "m", service.address() + "/v1/", ""); });
  ASSERT_EQ(service.request_count(), 1u);
  EXPECT_EQ(service.requests()[0].target, "/v1//chat/completions");
  // An empty key still sends the header; HTTP parsing drops the blank that ends its value.
  ASSERT_EQ(service.requests()[0].headers.count("authorization"), 1u);
  EXPECT_EQ(service.requests()[0].header("authorization"), "Bearer");
}

TEST(TextModelClient, FailuresGiveNothingAndAreLogged) {
  struct Case {
    std::string name;
    CannedAnswer answer;
    std::string log_line;
  };
  const std::string long_refusal = "{\"error\":\"" + std::string(600, 'e') + "\"}";
  const std::vector<Case> cases = {
      {"refused key", {401, long_refusal}, "❌ AI API请求失败，状态码 401"},
      {"not JSON", {200, "<html>oops</html>", "text/html"}, "❌ call_ai_model_for_html 异常: "},
      {"no choices", {200, R"({"usage":{"total_tokens":1}})"}, "❌ AI 响应中没有 choices"},
      {"empty choices", {200, R"({"choices":[]})"}, "❌ AI 响应中没有 choices"},
      {"choice without message", {200, R"({"choices":[{"index":0}]})"},
       "❌ call_ai_model_for_html 异常: "},
      {"content not a text", {200, R"({"choices":[{"message":{"content":null}}]})"},
       "❌ call_ai_model_for_html 异常: "},
  };
  for (const auto& test : cases) {
    LocalAiService service([&](const RecordedRequest&) { return test.answer; });
    std::optional<std::string> page = std::string("unset");
    const std::string log =
        logged_by([&] { page = call_ai_model_for_html("p", "m", service.address(), "k"); });
    EXPECT_FALSE(page.has_value()) << test.name;
    EXPECT_NE(log.find(test.log_line), std::string::npos) << test.name << "\n" << log;
    EXPECT_EQ(service.request_count(), 1u) << test.name << ": exactly one attempt";
  }
  // The refusal's body is logged cut to its first 500 characters.
  LocalAiService refusing([&](const RecordedRequest&) { return CannedAnswer{500, long_refusal}; });
  const std::string log =
      logged_by([&] { call_ai_model_for_html("p", "m", refusing.address(), "k"); });
  EXPECT_NE(log.find("响应内容: " + long_refusal.substr(0, 500) + "\n"), std::string::npos);
}

TEST(TextModelClient, UnreachableAndNonHttpAddressesGiveNothing) {
  const unsigned short closed_port = test_support::free_port();
  for (const std::string& base : {"http://127.0.0.1:" + std::to_string(closed_port),
                                 std::string("file:///etc"), std::string("not a url")}) {
    std::optional<std::string> page;
    const std::string log = logged_by([&] { page = call_ai_model_for_html("p", "m", base, "k"); });
    EXPECT_FALSE(page.has_value()) << base;
    EXPECT_NE(log.find("❌ call_ai_model_for_html 异常: "), std::string::npos) << base;
  }
}

TEST(TextModelClient, KeyWithALineBreakIsRefusedBeforeSending) {
  LocalAiService service(
      [](const RecordedRequest&) { return CannedAnswer{200, ai_test::chat_answer(kDocument)}; });
  std::optional<std::string> page;
  logged_by([&] {
    page = call_ai_model_for_html("p", "m", service.address(), "k\r\nX-Injected: 1");
  });
  EXPECT_FALSE(page.has_value());
  EXPECT_EQ(service.request_count(), 0u);
}

TEST(TextModelClient, TimeOutEndsTheCall) {
  setenv("AI_TEST_MODEL_TIMEOUT_SECONDS", "1", 1);
  common::reload_settings();
  LocalAiService service([](const RecordedRequest&) {
    return CannedAnswer{200, ai_test::chat_answer(kDocument), "application/json",
                        std::chrono::seconds(5)};
  });
  std::optional<std::string> page;
  const auto start = std::chrono::steady_clock::now();
  const std::string log =
      logged_by([&] { page = call_ai_model_for_html("p", "m", service.address(), "k"); });
  const auto elapsed = std::chrono::steady_clock::now() - start;
  unsetenv("AI_TEST_MODEL_TIMEOUT_SECONDS");
  common::reload_settings();
  EXPECT_FALSE(page.has_value());
  EXPECT_LT(elapsed, std::chrono::seconds(4));
  EXPECT_NE(log.find("❌ call_ai_model_for_html 异常: "), std::string::npos);
}

TEST(ImageClient, RequestBodyAndAddressSearch) {
  EXPECT_EQ(image_request_body("一只猫", "qwen-image-plus").dump(),
            R"({"model":"qwen-image-plus","input":{"messages":[{"role":"user","content":[{"text":"一只猫"}]}]},"parameters":{"negative_prompt":"","prompt_extend":true,"watermark":false,"size":"1328*1328"}})");
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {R"({"output":{"choices":[{"message":{"content":[{"image":"http://x/1.png"}]}}]}})",
       "http://x/1.png"},
      {R"({"output":{"choices":[{"finish_reason":"stop"},{"message":{}},
           {"message":{"content":[{"text":"说明"},{"image":"http://x/2.png"},{"image":"http://x/3.png"}]}}]}})",
       "http://x/2.png"},
      {R"({"output":{"choices":[{"message":{"content":[{"text":"只有文字"}]}}]}})", std::nullopt},
      {R"({"output":{"choices":[{"message":{"content":[{"image":""}]}}]}})", std::nullopt},
      {R"({"output":{"choices":"wrong"}})", std::nullopt},
      {R"({"output":[]})", std::nullopt},
      {R"([1,2])", std::nullopt},
  };
  for (const auto& [answer, expected] : cases) {
    EXPECT_EQ(find_image_address(Json::parse(answer)), expected) << answer;
  }
}

TEST(ImageClient, GeneratesAndDownloadsThePicture) {
  const std::string picture("\x89PNG\r\n\x1a\n\0binary", 15);
  std::unique_ptr<LocalAiService> service;
  service = std::make_unique<LocalAiService>([&](const RecordedRequest& request) {
    if (request.method == "GET") return CannedAnswer{200, picture, "image/png"};
    const std::string address = service->address() + "/files/cat.png?Expires=1&Signature=abc";
    return CannedAnswer{200, R"({"output":{"choices":[{"message":{"content":[{"image":")" +
                                 address + R"("}]}}]}})"};
  });
  std::optional<std::string> bytes;
  const std::string log = logged_by([&] {
    bytes = generate_picture("一只猫", "Qwen-Image-Plus", service->address() + "/generation",
                             "sk-image-key");
  });
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, picture);
  const auto requests = service->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/generation");
  EXPECT_EQ(requests[0].header("authorization"), "Bearer sk-image-key");
  EXPECT_EQ(requests[0].body, image_request_body("一只猫", "Qwen-Image-Plus").dump());
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].target, "/files/cat.png?Expires=1&Signature=abc");
  EXPECT_EQ(requests[1].header("authorization"), "") << "no key goes to the download";
  EXPECT_NE(log.find("使用qwen-image-plus模型生成图片"), std::string::npos);
  EXPECT_NE(log.find("🚀 发送图片生成请求到模型: Qwen-Image-Plus"), std::string::npos);
  EXPECT_NE(log.find("📡 图片生成API响应状态: 200"), std::string::npos);
  EXPECT_NE(log.find("🖼️ 图片生成成功，URL: " +
                     (service->address() + "/files/cat.png?Expires=1&Signature=abc").substr(0, 50) +
                     "...\n"),
            std::string::npos);
  EXPECT_NE(log.find("📥 下载图片"), std::string::npos);
  EXPECT_EQ(log.find("sk-image-key"), std::string::npos);
}

TEST(ImageClient, FailuresGiveNothingAndAreLogged) {
  struct Case {
    std::string name;
    std::function<CannedAnswer(const RecordedRequest&, const std::string&)> answer;
    std::string log_line;
  };
  const auto image_answer = [](const std::string& address) {
    return R"({"output":{"choices":[{"message":{"content":[{"image":")" + address +
           R"("}]}}]}})";
  };
  const std::vector<Case> cases = {
      {"service refuses",
       [](const RecordedRequest&, const std::string&) { return CannedAnswer{403, "denied"}; },
       "❌ 图片生成API请求失败: 状态码 403\n响应内容: denied"},
      {"answer not JSON",
       [](const RecordedRequest&, const std::string&) { return CannedAnswer{200, "{"}; },
       "❌ 调用图片生成API失败: "},
      {"only text items",
       [](const RecordedRequest&, const std::string&) {
         return CannedAnswer{200, R"({"output":{"choices":[{"message":{"content":[{"text":"t"}]}}]}})"};
       },
       "⚠️ 未找到图片URL，响应: {\"output\":{\"choices\":[{\"message\":{\"content\":[{\"text\":\"t\"}]}}]}}"},
      {"download answers 404",
       [&](const RecordedRequest& request, const std::string& base) {
         if (request.method == "GET") return CannedAnswer{404, "gone"};
         return CannedAnswer{200, image_answer(base + "/p.png")};
       },
       "❌ 下载图片失败: HTTP 404"},
      {"download address of another scheme",
       [&](const RecordedRequest&, const std::string&) {
         return CannedAnswer{200, image_answer("file:///etc/passwd")};
       },
       "❌ 下载和保存图片失败: "},
  };
  for (const auto& test : cases) {
    std::unique_ptr<LocalAiService> service;
    service = std::make_unique<LocalAiService>(
        [&](const RecordedRequest& request) { return test.answer(request, service->address()); });
    std::optional<std::string> bytes = std::string("unset");
    const std::string log = logged_by(
        [&] { bytes = generate_picture("p", "m", service->address() + "/generation", "k"); });
    EXPECT_FALSE(bytes.has_value()) << test.name;
    EXPECT_NE(log.find(test.log_line), std::string::npos) << test.name << "\n" << log;
  }
}

TEST(ImageClient, DownloadTimeOutCountsAsFailure) {
  setenv("AI_TEST_DOWNLOAD_TIMEOUT_SECONDS", "1", 1);
  common::reload_settings();
  LocalAiService service([](const RecordedRequest&) {
    return CannedAnswer{200, "late", "image/png", std::chrono::seconds(5)};
  });
  std::optional<std::string> bytes;
  const auto start = std::chrono::steady_clock::now();
  const std::string log =
      logged_by([&] { bytes = download_picture(service.address() + "/slow.png"); });
  unsetenv("AI_TEST_DOWNLOAD_TIMEOUT_SECONDS");
  common::reload_settings();
  EXPECT_FALSE(bytes.has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_NE(log.find("❌ 下载和保存图片失败: "), std::string::npos);
}

}  // namespace
}  // namespace ai_services
