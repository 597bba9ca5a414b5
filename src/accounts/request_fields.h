#pragma once
// Reading the JSON bodies of this subsystem's routes.

#include <optional>
#include <string>

#include "common/json_file.h"
#include "web/request.h"

namespace accounts {

using common::Json;

// The request's JSON body as an object; JSON null counts as an empty object. Throws
// web::HttpError like Request::json, and std::runtime_error for another JSON type.
Json body_object(web::Request& request);

// The key's text: nothing when the key is missing or null. Throws std::runtime_error when the
// value is not text.
std::optional<std::string> optional_text(const Json& body, const std::string& key);

// optional_text, with a missing or null value given as the empty text.
std::string text_or_empty(const Json& body, const std::string& key);

// The key's value as text the way a user typed it: a text as is, a number or truth value in its
// JSON form, missing or null as the empty text.
std::string value_as_text(const Json& body, const std::string& key);

// The text without surrounding white space (ASCII and Unicode spaces such as U+3000).
std::string trim_white_space(const std::string& text);

// The number of characters (code points) of a UTF-8 text.
std::size_t character_count(const std::string& text);

}  // namespace accounts
