#pragma once
// The steps both page-generation routes share.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "ai_services/model_choice.h"
#include "common/json_file.h"
#include "web/response.h"

namespace ai_services {

// The model for this generation (get_next_model_and_suffix), logged.
ModelChoice choose_logged_model();

// Logs the reference content's length in characters.
void log_reference_length(const std::string& reference_content);

// Logs the whole prompt between two rules, then its first `shown` characters.
void log_assembled_prompt(const std::string& prompt, std::size_t shown);

// Calls the text model of the live configuration. Gives the page, or the 500 answer for a
// missing text_model section, a missing base_url or a failed generation.
struct PageResult {
  std::optional<std::string> page;
  std::optional<web::Response> failure;
};
PageResult write_page_with_text_model(const std::string& prompt, const std::string& model);

// Writes the page (whole or not at all) and logs where it went.
void save_page(const std::filesystem::path& file, const std::string& page);

}  // namespace ai_services
