/*
 * Builds a chat-completions request from a prompt, posts it to the model service and turns a
 * status-200 answer into HTML. call_ai_model_for_html serialises text_model_request_body and posts
 * it with a time-out from call_timeout. Then html_from_answer parses the body, logs token usage
 * and lengths, and passes the first choice's content through extract_html_from_response. Every
 * exception on that path, from a JSON parse error or a missing key, is caught at the top and
 * becomes nothing.
 */
#include "ai_services/text_model_client.h"

#include <chrono>
#include <stdexcept>

#include "ai_services/html_extraction.h"
#include "ai_services/https_transport.h"
#include "ai_services/unicode_text.h"
#include "common/logging.h"

namespace ai_services {

using common::Json;

const char* const kPageSystemMessage =
    "你是一个专业的网页生成助手。只返回纯HTML代码，不要包含任何额外解释、不要包含Markdown代码块"
    "标记（如```html）。直接输出HTML内容，以<!DOCTYPE html>开头。";

namespace {

constexpr std::chrono::seconds kModelTimeout{300};

std::string serialise(const Json& value) {
  // Compact output (no indent), non-ASCII kept as UTF-8 rather than escaped, and invalid UTF-8
  // replaced by U+FFFD instead of throwing, so a malformed prompt is still sent.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// choices[0].message.content as text; throws when the answer lacks it.
std::string first_choice_content(const Json& answer) {
  // at() throws on a missing key or index; call_ai_model_for_html turns that into nothing.
  const Json& content = answer.at("choices").at(0).at("message").at("content");
  if (!content.is_string()) throw std::runtime_error("message.content is not a text");
  return content.get<std::string>();
}

bool has_choices(const Json& answer) {
  if (!answer.is_object()) return false;
  auto found = answer.find("choices");
  // Checked before first_choice_content so that an answer without choices is logged as such rather
  // than ending in an exception.
  return found != answer.end() && found->is_array() && !found->empty();
}

std::optional<std::string> html_from_answer(const std::string& body) {
  const Json answer = Json::parse(body);
  common::log_line("✅ AI API调用成功");
  // The contains check matters: answer is const, and operator[] on a const object with a missing
  // key is undefined.
  if (answer.is_object() && answer.contains("usage")) {
    common::log_line("📊 token 使用: " + serialise(answer["usage"]));
  }
  if (!has_choices(answer)) {
    common::log_line("❌ AI 响应中没有 choices");
    return std::nullopt;
  }
  const std::string content = first_choice_content(answer);
  // Lengths are code points, not bytes, so Chinese text logs its character count.
  common::log_line("💬 AI 原始响应长度: " + std::to_string(character_count(content)) + " 字符");
  std::string html = extract_html_from_response(content);
  common::log_line("✅ 提取后 HTML 长度: " + std::to_string(character_count(html)) + " 字符");
  return html;
}

}  // namespace

Json text_model_request_body(const std::string& prompt, const std::string& model) {
  Json body = Json::object();
  body["model"] = model;
  body["messages"] = Json::array({Json{{"role", "system"}, {"content", kPageSystemMessage}},
                                  Json{{"role", "user"}, {"content", prompt}}});
  body["max_tokens"] = 30000;
  body["temperature"] = 0.7;
  return body;
}

std::optional<std::string> call_ai_model_for_html(const std::string& prompt,
                                                  const std::string& model,
                                                  const std::string& base_url,
                                                  const std::string& api_key) {
  try {
    common::log_line("--- 进入 call_ai_model_for_html ---");
    const std::string body = serialise(text_model_request_body(prompt, model));
    // Plain concatenation: a base_url ending in "/" gives a double slash.
    const std::string address = base_url + "/chat/completions";
    common::log_line("📤 发送请求至: " + address);
    // Cut by characters so the log never ends inside a multi-byte character.
    common::log_line("📦 请求体摘要: " + first_characters(body, 200) + "...");
    const HttpAnswer answer = post_to_model_service(
        address, api_key, body, call_timeout(kModelTimeout, "AI_TEST_MODEL_TIMEOUT_SECONDS"));
    common::log_line("📡 AI API响应状态码: " + std::to_string(answer.status));
    // Only exactly 200 counts as success; any other 2xx is a failure too.
    if (answer.status != 200) {
      common::log_line("❌ AI API请求失败，状态码 " + std::to_string(answer.status));
      common::log_line("响应内容: " + first_characters(answer.body, 500));
      return std::nullopt;
    }
    return html_from_answer(answer.body);
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ call_ai_model_for_html 异常: ") + error.what());
    return std::nullopt;
  }
}

}  // namespace ai_services
