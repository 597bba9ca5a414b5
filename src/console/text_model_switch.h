#pragma once
// The console's choice of the text model, kept in the AI configuration's text_model section.

#include <string>
#include <vector>

namespace console {

// The models the operator can choose from and the one in use.
struct TextModelChoices {
  std::vector<std::string> models{};  // text_model.available_models, texts only, in order
  std::string current{};              // text_model.model, empty when unset
};

// Reads the choices from the live AI configuration.
TextModelChoices text_model_choices();

// Sets text_model.model of the AI configuration (under its lock, saved as every configuration
// change is) and logs "✅ 文本模型已切换为: {model}". An empty name changes nothing.
void switch_text_model(const std::string& model);

}  // namespace console
