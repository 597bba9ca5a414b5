#pragma once
// Finding the HTML document in a text model's answer.

#include <string>
#include <string_view>

namespace ai_services {

// The first document from "<!DOCTYPE html>" to the nearest "</html>" after it, else from a
// bare "<html>" to the nearest "</html>", letter case ignored and across line breaks; the whole
// answer unchanged when neither is found.
std::string extract_html_from_response(std::string_view answer);

}  // namespace ai_services
