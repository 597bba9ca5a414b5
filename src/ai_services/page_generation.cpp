/*
 * Carries out the steps that both page routes share: choosing and logging a model, logging the
 * reference length and the assembled prompt, calling the configured text model, and saving the
 * page. write_page_with_text_model reads the live configuration on every call. It returns either a
 * page or a ready 500 answer, never both, so callers check `failure` first.
 */
#include "ai_services/page_generation.h"

#include "ai_services/ai_config.h"
#include "ai_services/text_model_client.h"
#include "ai_services/unicode_text.h"
#include "common/logging.h"

namespace ai_services {

ModelChoice choose_logged_model() {
  ModelChoice choice = get_next_model_and_suffix();
  common::log_line("🔄 使用模型: " + choice.model + ", 后缀: " + choice.suffix);
  return choice;
}

void log_reference_length(const std::string& reference_content) {
  common::log_line("📄 参考文件内容长度: " + std::to_string(character_count(reference_content)) +
                   " 字符");
}

void log_assembled_prompt(const std::string& prompt, std::size_t shown) {
  const std::string rule(60, '=');
  common::log_line("【DEBUG】完整提示词内容：");
  common::log_line(rule);
  common::log_line(prompt);
  common::log_line(rule);
  common::log_line("🤖 最终发送给 AI 的提示词（前" + std::to_string(shown) +
                   "字符）: " + first_characters(prompt, shown));
}

PageResult write_page_with_text_model(const std::string& prompt, const std::string& model) {
  const Json config = get_ai_config();
  const Json section = config_section(config, "text_model");
  // Each missing setting gives its own 500 message. The api_key is not checked, so an empty key is
  // passed on to the model call as it is.
  if (section.empty()) return {std::nullopt, web::json_message(false, "文本模型未配置", 500)};
  const std::string base_url = config_text(config, "text_model", "base_url");
  if (base_url.empty()) {
    return {std::nullopt, web::json_message(false, "文本模型 base_url 未配置", 500)};
  }
  const std::string api_key = config_text(config, "text_model", "api_key");
  auto page = call_ai_model_for_html(prompt, model, base_url, api_key);
  // A missing result and an empty page both count as a failed generation, so callers never receive
  // an empty page.
  if (!page || page->empty()) return {std::nullopt, web::json_message(false, "AI生成失败", 500)};
  return {std::move(page), std::nullopt};
}

void save_page(const std::filesystem::path& file, const std::string& page) {
  common::write_file_atomically(file, page);
  common::log_line("✅ 网页已保存至: " + file.string());
}

}  // namespace ai_services
