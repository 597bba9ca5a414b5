#pragma once
// The text-model client: one chat-completions request to an OpenAI-compatible service.

#include <optional>
#include <string>

#include "common/json_file.h"

namespace ai_services {

// The system message sent before every page request.
extern const char* const kPageSystemMessage;

// The request body, keys in order: model, messages (system, then user with the prompt),
// max_tokens 30000, temperature 0.7.
common::Json text_model_request_body(const std::string& prompt, const std::string& model);

// Sends one request to `base_url` + "/chat/completions" (300 s time-out, no retry) and gives
// the HTML document extracted from choices[0].message.content, or nothing on any failure.
// Never throws; every step and failure is logged, the key never.
std::optional<std::string> call_ai_model_for_html(const std::string& prompt,
                                                  const std::string& model,
                                                  const std::string& base_url,
                                                  const std::string& api_key);

}  // namespace ai_services
