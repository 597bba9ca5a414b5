#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace web {
// Percent-decoding; `plus_as_space` for query strings and form bodies.
std::string percent_decode(std::string_view text, bool plus_as_space = false);
std::string percent_encode(std::string_view text);
std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query);
}  // namespace web
