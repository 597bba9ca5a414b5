/*
 * Picks the text model for a page. A fixed text_model.model wins; otherwise the code rotates
 * round-robin through text_model.available_models, with the cursor stored back into the
 * configuration record. get_next_model_and_suffix runs the choice inside update_ai_config and
 * reports a change only when the record was altered.
 */
#include "ai_services/model_choice.h"

#include "ai_services/ai_config.h"
#include "ai_services/unicode_text.h"

namespace ai_services {

namespace {

constexpr const char* kFallbackModel = "qwen3.5-flash";

std::string entry_text(const Json& entry) {
  // A non-string entry is used as its JSON text; for example, the number 7 becomes "7".
  return entry.is_string() ? entry.get<std::string>() : entry.dump();
}

// The cursor as stored, 0 when it is missing or not a whole number.
long long rotation_cursor(const Json& record) {
  auto found = record.find("current_model_index");
  if (found == record.end() || !found->is_number_integer()) return 0;
  return found->get<long long>();
}

}  // namespace

std::string model_suffix(std::string_view model) { return last_characters(model, 5); }

ModelChoice choose_text_model(Json& record) {
  if (!record.is_object()) record = Json::object();
  const Json section = config_section(record, "text_model");
  std::string model = config_text(record, "text_model", "model");
  if (model.empty()) {
    auto list = section.find("available_models");
    if (list == section.end() || !list->is_array() || list->empty()) {
      model = kFallbackModel;
    } else {
      const auto count = static_cast<long long>(list->size());
      // The double modulo keeps any cursor in range. Example: cursor -1 with 3 models gives ((-1 %
      // 3) + 3) % 3 = 2, and cursor 7 gives 1.
      const long long position = ((rotation_cursor(record) % count) + count) % count;
      model = entry_text((*list)[static_cast<std::size_t>(position)]);
      // The next position is stored already reduced, so the saved cursor stays between 0 and count
      // - 1.
      record["current_model_index"] = (position + 1) % count;
    }
  }
  return {model, model_suffix(model)};
}

ModelChoice get_next_model_and_suffix() {
  ModelChoice choice;
  update_ai_config([&](Json& record) {
    const Json before = record;
    choice = choose_text_model(record);
    // True only when choose_text_model altered the record, by advancing the cursor or by replacing
    // a non-object with an empty object.
    return record != before;
  });
  return choice;
}

}  // namespace ai_services
