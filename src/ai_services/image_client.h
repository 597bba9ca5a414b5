#pragma once
// The image-model client: one multimodal generation request, then the download of the picture
// from the address the service answers with.

#include <optional>
#include <string>

#include "common/json_file.h"

namespace ai_services {

// The request body, keys in order: model, input.messages (one user message with one text item),
// parameters (negative_prompt "", prompt_extend true, watermark false, size "1328*1328").
common::Json image_request_body(const std::string& description, const std::string& model);

// The first `image` text of output.choices[].message.content[], searched in order; items and
// choices of another shape are passed over.
std::optional<std::string> find_image_address(const common::Json& answer);

// GETs the picture with the plain client (30 s time-out) and gives its bytes, or nothing
// (logged) on any failure or a status other than 200.
std::optional<std::string> download_picture(const std::string& address);

// Sends the request to `address` (300 s time-out, no retry), finds the picture's address and
// downloads it. Gives the picture's bytes, or nothing; every step is logged, the key never.
std::optional<std::string> generate_picture(const std::string& description,
                                            const std::string& model, const std::string& address,
                                            const std::string& api_key);

}  // namespace ai_services
