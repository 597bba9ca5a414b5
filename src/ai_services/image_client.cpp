/*
 * Calls an image model and fetches its picture. generate_picture serialises image_request_body and
 * posts it with post_to_model_service; on status 200 it parses the answer, takes the first image
 * address from find_image_address and downloads it with download_picture. Each failure along that
 * path is logged and becomes an empty optional instead of an exception, so callers only test for a
 * value.
 */
#include "ai_services/image_client.h"

#include <chrono>

#include "ai_services/https_transport.h"
#include "ai_services/unicode_text.h"
#include "common/logging.h"

namespace ai_services {

using common::Json;

namespace {

constexpr std::chrono::seconds kGenerationTimeout{300};
constexpr std::chrono::seconds kDownloadTimeout{30};

// Gives null instead of throwing when the value is not an object or lacks the key, so a malformed
// answer can be walked without exceptions.
const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

const Json* array_member(const Json& object, const char* key) {
  const Json* value = member(object, key);
  return value != nullptr && value->is_array() ? value : nullptr;
}

std::optional<std::string> image_in_choice(const Json& choice) {
  const Json* message = member(choice, "message");
  const Json* content = message != nullptr ? array_member(*message, "content") : nullptr;
  if (content == nullptr) return std::nullopt;
  for (const Json& item : *content) {
    const Json* image = member(item, "image");
    // Example: content [{"text":"x"},{"image":""},{"image":"a"}] gives "a", because the text item
    // and the empty image are passed over.
    if (image != nullptr && image->is_string() && !image->get_ref<const std::string&>().empty()) {
      return image->get<std::string>();
    }
  }
  return std::nullopt;
}

std::optional<std::string> picture_from_answer(const std::string& body) {
  // A body that is not JSON makes parse throw; the exception reaches generate_picture's catch and
  // yields nothing.
  const Json answer = Json::parse(body);
  common::log_line("✅ 图片生成API调用成功");
  auto address = find_image_address(answer);
  if (!address) {
    // The whole parsed answer is logged, with invalid UTF-8 replaced, so the unexpected shape can
    // be seen.
    common::log_line("⚠️ 未找到图片URL，响应: " +
                     answer.dump(-1, ' ', false, Json::error_handler_t::replace));
    return std::nullopt;
  }
  common::log_line("🖼️ 图片生成成功，URL: " + first_characters(*address, 50) + "...");
  return download_picture(*address);
}

}  // namespace

Json image_request_body(const std::string& description, const std::string& model) {
  Json body = Json::object();
  body["model"] = model;
  body["input"] = {
      {"messages", Json::array({Json{{"role", "user"},
                                     {"content", Json::array({Json{{"text", description}}})}}})}};
  body["parameters"] = {{"negative_prompt", ""},
                        {"prompt_extend", true},
                        {"watermark", false},
                        {"size", "1328*1328"}};
  return body;
}

std::optional<std::string> find_image_address(const Json& answer) {
  const Json* output = member(answer, "output");
  const Json* choices = output != nullptr ? array_member(*output, "choices") : nullptr;
  if (choices == nullptr) return std::nullopt;
  for (const Json& choice : *choices) {
    if (auto address = image_in_choice(choice)) return address;
  }
  return std::nullopt;
}

std::optional<std::string> download_picture(const std::string& address) {
  try {
    common::log_line("📥 下载图片");
    HttpAnswer answer =
        plain_get(address, call_timeout(kDownloadTimeout, "AI_TEST_DOWNLOAD_TIMEOUT_SECONDS"));
    // Only exactly 200 is accepted; any other final status, other 2xx codes included, gives
    // nothing.
    if (answer.status != 200) {
      common::log_line("❌ 下载图片失败: HTTP " + std::to_string(answer.status));
      return std::nullopt;
    }
    return std::move(answer.body);
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ 下载和保存图片失败: ") + error.what());
    return std::nullopt;
  }
}

std::optional<std::string> generate_picture(const std::string& description,
                                            const std::string& model, const std::string& address,
                                            const std::string& api_key) {
  try {
    common::log_line("使用qwen-image-plus模型生成图片");
    common::log_line("🚀 发送图片生成请求到模型: " + model);
    const std::string body =
        image_request_body(description, model).dump(-1, ' ', false, Json::error_handler_t::replace);
    const HttpAnswer answer = post_to_model_service(
        address, api_key, body, call_timeout(kGenerationTimeout, "AI_TEST_MODEL_TIMEOUT_SECONDS"));
    common::log_line("📡 图片生成API响应状态: " + std::to_string(answer.status));
    if (answer.status != 200) {
      common::log_line("❌ 图片生成API请求失败: 状态码 " + std::to_string(answer.status));
      // The service's reply is logged on failure; the request and its key are not.
      common::log_line("响应内容: " + answer.body);
      return std::nullopt;
    }
    return picture_from_answer(answer.body);
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ 调用图片生成API失败: ") + error.what());
    return std::nullopt;
  }
}

}  // namespace ai_services
