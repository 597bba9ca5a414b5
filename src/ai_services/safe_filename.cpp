/*
 * Reduces a user-given name to its last path component and replaces every character outside the
 * kept set with an underscore. The check works on decoded code points, so one multibyte character
 * becomes a single "_".
 */
#include "ai_services/safe_filename.h"

#include "common/text.h"

namespace ai_services {

namespace {

bool is_kept_character(char32_t code_point) {
  return common::is_letter_or_number(code_point) || code_point == U'_' || code_point == U'.' ||
         code_point == U'-' || (code_point >= 0x4E00 && code_point <= 0x9FA5);
}

}  // namespace

std::string safe_filename(std::string_view name, std::string_view fallback) {
  const auto separator = name.find_last_of("/\\");
  if (separator != std::string_view::npos) name.remove_prefix(separator + 1);

  std::u32string characters = common::decode_utf8(name);
  for (char32_t& character : characters) {
    if (!is_kept_character(character)) character = U'_';
  }
  // Leading dots are removed after the replacement. ".env" becomes "env", "..." gives the
  // fallback, and "?x" keeps its leading "_" as "_x".
  const auto first_kept = characters.find_first_not_of(U'.');
  if (first_kept == std::u32string::npos) return std::string(fallback);
  return common::encode_utf8(std::u32string_view(characters).substr(first_kept));
}

}  // namespace ai_services
