#pragma once
// Which text model writes the next page, and the short suffix that marks its file names.

#include <string>
#include <string_view>

#include "common/json_file.h"

namespace ai_services {

struct ModelChoice {
  std::string model;
  std::string suffix;
};

// The last five characters of the model's name, or the whole name when it is shorter.
std::string model_suffix(std::string_view model);

// Chooses from a record: text_model.model when not empty; else "qwen3.5-flash" when
// text_model.available_models is empty; else the entry at current_model_index modulo the list's
// length, and the cursor in `record` advances to the next position.
ModelChoice choose_text_model(common::Json& record);

// choose_text_model on the live AI configuration, read, advanced and saved under the
// configuration lock, so that two generations at once take two successive models.
ModelChoice get_next_model_and_suffix();

}  // namespace ai_services
