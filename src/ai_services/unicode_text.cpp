/*
 * Counts, slices and trims UTF-8 text by code point with utf8proc. character_length is the shared
 * step: it decodes one character, and when decoding fails it advances one byte. Every loop
 * therefore makes progress, and malformed input is counted rather than rejected. White space and
 * digits are classified by explicit ASCII ranges plus Unicode general categories.
 */
#include "ai_services/unicode_text.h"

#include <utf8proc.h>

#include "common/text.h"

namespace ai_services {

namespace {

// Byte length of the character that starts at `position`; an invalid byte counts as one.
std::size_t character_length(std::string_view text, std::size_t position) {
  utf8proc_int32_t code_point = 0;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data()) + position;
  const utf8proc_ssize_t length = utf8proc_iterate(
      bytes, static_cast<utf8proc_ssize_t>(text.size() - position), &code_point);
  // utf8proc_iterate returns a negative error for a bad sequence; counting it as one byte keeps
  // the callers' loops moving.
  return length > 0 ? static_cast<std::size_t>(length) : 1;
}

}  // namespace

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t position = 0; position < text.size();
       position += character_length(text, position)) {
    ++count;
  }
  return count;
}

std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t position = 0;
  // Stops at the end of the text even when count is larger; the substring is then the whole text.
  for (std::size_t taken = 0; taken < count && position < text.size(); ++taken) {
    position += character_length(text, position);
  }
  return std::string(text.substr(0, position));
}

std::string last_characters(std::string_view text, std::size_t count) {
  const std::size_t total = character_count(text);
  // Also prevents total - count from wrapping below zero.
  if (total <= count) return std::string(text);
  std::size_t position = 0;
  // Skips total - count characters from the front: "abcd" with count 1 skips 3 and gives "d".
  for (std::size_t skipped = 0; skipped < total - count; ++skipped) {
    position += character_length(text, position);
  }
  return std::string(text.substr(position));
}

bool is_white_space(char32_t code_point) {
  // Tab to carriage return, the separators 0x1C-0x1F, space and U+0085 are listed by hand because
  // their category is not Zs, Zl or Zp.
  if ((code_point >= 0x09 && code_point <= 0x0D) || (code_point >= 0x1C && code_point <= 0x20) ||
      code_point == 0x85) {
    return true;
  }
  const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(code_point));
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
         category == UTF8PROC_CATEGORY_ZP;
}

bool is_decimal_digit(char32_t code_point) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(code_point)) == UTF8PROC_CATEGORY_ND;
}

std::string strip_white_space(std::string_view text) {
  const std::u32string characters = common::decode_utf8(text);
  std::size_t begin = 0;
  std::size_t end = characters.size();
  while (begin < end && is_white_space(characters[begin])) ++begin;
  while (end > begin && is_white_space(characters[end - 1])) --end;
  // Nothing trimmed: the original bytes are returned without re-encoding.
  if (begin == 0 && end == characters.size()) return std::string(text);
  return common::encode_utf8(std::u32string_view(characters).substr(begin, end - begin));
}

std::size_t invalid_utf8_position(std::string_view text) {
  std::size_t position = 0;
  while (position < text.size()) {
    utf8proc_int32_t code_point = 0;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data()) + position;
    const utf8proc_ssize_t length = utf8proc_iterate(
        bytes, static_cast<utf8proc_ssize_t>(text.size() - position), &code_point);
    // Unlike character_length, a failed decode is reported here, as the offset of the first bad
    // byte.
    if (length <= 0) return position;
    position += static_cast<std::size_t>(length);
  }
  return std::string_view::npos;
}

}  // namespace ai_services
