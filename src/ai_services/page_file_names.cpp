/*
 * Derives names for generated page files in three ways: from a requested name plus the model
 * suffix, from the leading word characters of a request, or with a time stamp. free_page_file_name
 * then picks a name not yet taken in the folder by appending a counter.
 */
#include "ai_services/page_file_names.h"

#include "ai_services/safe_filename.h"
#include "common/text.h"

namespace ai_services {

namespace {

constexpr std::size_t kBaseNameLength = 20;

// Splits like a path's stem and extension: the extension starts at the last "." of the last
// component, unless every dot before it in that component is a leading dot.
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
  const auto separator = name.find_last_of("/\\");
  const std::size_t component_start = separator == std::string_view::npos ? 0 : separator + 1;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot < component_start) return {name, {}};
  const auto first_other = name.find_first_not_of('.', component_start);
  if (first_other == std::string_view::npos || dot < first_other) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

bool is_base_name_character(char32_t code_point) {
  // Accepts code points U+4E00 to U+9FA5 (the basic CJK ideograph block) and ASCII letters and
  // digits.
  return (code_point >= 0x4E00 && code_point <= 0x9FA5) ||
         (code_point >= U'a' && code_point <= U'z') ||
         (code_point >= U'A' && code_point <= U'Z') || (code_point >= U'0' && code_point <= U'9');
}

}  // namespace

std::string requested_page_file_name(std::string_view requested, std::string_view suffix) {
  auto [stem, extension] = split_extension(requested);
  // Example: "quiz.txt" with suffix "flash" becomes "quiz_flash.html", while "Quiz.HTML" keeps its
  // ending as "Quiz_flash.HTML", all before safe_filename.
  const std::string kept_extension =
      common::to_lower_ascii(extension) == ".html" ? std::string(extension) : ".html";
  return safe_filename(std::string(stem) + "_" + std::string(suffix) + kept_extension, "page");
}

// Skips leading characters outside the set, then takes at most 20 allowed ones, stopping at the
// first disallowed one. Example: "  请做一个 quiz" gives "请做一个". A request with no allowed character
// gets the fixed default.
std::string page_base_name(std::string_view request) {
  const std::u32string characters = common::decode_utf8(request);
  std::size_t start = 0;
  while (start < characters.size() && !is_base_name_character(characters[start])) ++start;
  if (start == characters.size()) return "新页面";
  std::size_t end = start;
  while (end < characters.size() && end - start < kBaseNameLength &&
         is_base_name_character(characters[end])) {
    ++end;
  }
  return common::encode_utf8(std::u32string_view(characters).substr(start, end - start));
}

std::string stamped_page_file_name(std::string_view base, std::string_view suffix,
                                   std::string_view stamp) {
  return std::string(base) + "_" + std::string(suffix) + "_" + std::string(stamp) + ".html";
}

std::string free_page_file_name(const std::filesystem::path& folder, const std::string& name) {
  std::error_code error;
  if (!std::filesystem::exists(folder / name, error)) return name;
  // The name must end in ".html", as stamped_page_file_name's output does; the stem drops those
  // five characters.
  const std::string stem = name.substr(0, name.size() - std::string_view(".html").size());
  // Example: when "a.html" exists, the loop tries "a_1.html", then "a_2.html", and so on. An error
  // from exists counts as the name being free.
  for (int counter = 1;; ++counter) {
    std::string candidate = stem + "_" + std::to_string(counter) + ".html";
    if (!std::filesystem::exists(folder / candidate, error)) return candidate;
  }
}

}  // namespace ai_services
