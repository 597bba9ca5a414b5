/*
 * Reads and edits the text_model section of the shared AI configuration. The choices come from a
 * fresh read of the live configuration. A switch goes through update_ai_config, which edits the
 * configuration record it passes in.
 */
#include "console/text_model_switch.h"

#include "ai_services/ai_config.h"
#include "common/logging.h"

namespace console {

TextModelChoices text_model_choices() {
  const common::Json section =
      ai_services::config_section(ai_services::get_ai_config(), "text_model");
  TextModelChoices choices;
  const auto models = section.find("available_models");
  // A missing or non-list value gives an empty list, and non-text entries are skipped without
  // error.
  if (models != section.end() && models->is_array()) {
    for (const auto& model : *models) {
      if (model.is_string()) choices.models.push_back(model.get<std::string>());
    }
  }
  const auto current = section.find("model");
  if (current != section.end() && current->is_string())
    choices.current = current->get<std::string>();
  return choices;
}

void switch_text_model(const std::string& model) {
  if (model.empty()) return;
  ai_services::update_ai_config([&model](common::Json& record) {
    // A record or section of another type is replaced by an empty object, so the key assignments
    // below always have an object to write into. Other sections of the record stay as they were.
    if (!record.is_object()) record = common::Json::object();
    common::Json& section = record["text_model"];
    if (!section.is_object()) section = common::Json::object();
    section["model"] = model;
    return true;
  });
  common::log_line("✅ 文本模型已切换为: " + model);
}

}  // namespace console
