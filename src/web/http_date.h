#pragma once
// HTTP dates ("Sun, 06 Nov 1994 08:49:37 GMT") for validators.

#include <ctime>
#include <optional>
#include <string>

namespace web {
std::string format_http_date(std::time_t time);
std::optional<std::time_t> parse_http_date(const std::string& text);
}  // namespace web
