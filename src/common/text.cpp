/*
 * Text helpers over UTF-8 and ASCII: decoding and encoding code points through utf8proc, Unicode
 * letter-or-number tests, ASCII trimming, lower-casing, prefix and suffix tests, splitting, and
 * filename checks. secure_filename splits a name at its extension. It replaces every stem code
 * point that is not a letter, number, "_", ".", "-" or CJK ideograph with "_", caps the stem at
 * 100 code points, and keeps the extension unchanged.
 */
#include "common/text.h"

#include <utf8proc.h>

namespace common {
namespace {

constexpr char32_t replacement_character = 0xFFFD;
constexpr std::size_t stem_length_limit = 100;

bool is_ascii_space(char letter) {
  return letter == ' ' || letter == '\t' || letter == '\n' || letter == '\r' || letter == '\f' ||
         letter == '\v';
}

bool is_cjk_unified_ideograph(char32_t code_point) {
  return code_point >= 0x4E00 && code_point <= 0x9FFF;
}

bool is_kept_in_stem(char32_t code_point) {
  return is_letter_or_number(code_point) || code_point == U'_' || code_point == U'.' ||
         code_point == U'-' || is_cjk_unified_ideograph(code_point);
}

// The extension starts at the last dot of the last path component, unless nothing but dots
// come before that dot within the component (".env", "..hidden" have no extension).
std::size_t extension_start(std::string_view filename) {
  const std::size_t separator = filename.find_last_of("/\\");
  const std::size_t component_start = separator == std::string_view::npos ? 0 : separator + 1;
  const std::size_t dot = filename.rfind('.');
  // No dot in the last component means no extension: in "a.b/c" the only dot lies before the
  // separator.
  if (dot == std::string_view::npos || dot < component_start) {
    return filename.size();
  }
  const std::string_view before_dot = filename.substr(component_start, dot - component_start);
  // Empty or all-dot text before the dot means a hidden name: ".env" and "..hidden" keep their
  // whole name as the stem, while "archive.tar.gz" splits at ".gz".
  if (before_dot.find_first_not_of('.') == std::string_view::npos) {
    return filename.size();
  }
  return dot;
}

}  // namespace

std::u32string decode_utf8(std::string_view text) {
  std::u32string code_points;
  // There are never more code points than bytes, so the byte count is a sufficient reservation.
  code_points.reserve(text.size());
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  std::size_t position = 0;
  while (position < text.size()) {
    utf8proc_int32_t code_point = 0;
    const utf8proc_ssize_t length = utf8proc_iterate(
        bytes + position, static_cast<utf8proc_ssize_t>(text.size() - position), &code_point);
    if (length <= 0) {
      // Each undecodable byte becomes one U+FFFD, and decoding resumes at the next byte, so bad
      // input never stalls the loop.
      code_points += replacement_character;
      ++position;
    } else {
      code_points += static_cast<char32_t>(code_point);
      position += static_cast<std::size_t>(length);
    }
  }
  return code_points;
}

std::string encode_utf8(char32_t code_point) {
  utf8proc_uint8_t buffer[4];
  if (!utf8proc_codepoint_valid(static_cast<utf8proc_int32_t>(code_point))) {
    // Surrogates and values above 0x10FFFF are written as U+FFFD, so the output is always valid
    // UTF-8.
    code_point = replacement_character;
  }
  const utf8proc_ssize_t length =
      utf8proc_encode_char(static_cast<utf8proc_int32_t>(code_point), buffer);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

std::string encode_utf8(std::u32string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (const char32_t code_point : text) {
    bytes += encode_utf8(code_point);
  }
  return bytes;
}

bool is_letter_or_number(char32_t code_point) {
  // Letters of every case class (Lu, Ll, Lt, Lm, Lo) and numbers of every kind (Nd, Nl, No) count;
  // marks, punctuation and symbols do not.
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(code_point))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return true;
    default:
      return false;
  }
}

std::string trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  // Only the six ASCII white-space characters are trimmed; Unicode spaces stay.
  while (begin < end && is_ascii_space(text[begin])) {
    ++begin;
  }
  while (end > begin && is_ascii_space(text[end - 1])) {
    --end;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string to_lower_ascii(std::string_view text) {
  std::string lowered(text);
  for (char& letter : lowered) {
    if (letter >= 'A' && letter <= 'Z') {
      letter = static_cast<char>(letter - 'A' + 'a');
    }
  }
  return lowered;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  // substr clamps to the text's length, so a prefix longer than the text just compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      // There is always at least one piece: "" gives [""], and "a$$b" split at '$' gives ["a", "",
      // "b"].
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string secure_filename(std::string_view filename) {
  // Only the stem is cleaned: in "a/b c.txt" the separator and the space become "_", and ".txt" is
  // kept, giving "a_b_c.txt".
  const std::size_t split_at = extension_start(filename);
  std::u32string stem = decode_utf8(filename.substr(0, split_at));
  for (char32_t& code_point : stem) {
    if (!is_kept_in_stem(code_point)) {
      code_point = U'_';
    }
  }
  if (stem.size() > stem_length_limit) {
    // The cap counts code points, not bytes, and is applied after replacement.
    stem.resize(stem_length_limit);
  }
  return encode_utf8(stem) + std::string(filename.substr(split_at));
}

bool is_plain_name(std::string_view name) {
  // The three-character view includes the NUL, which a plain string literal would end at, so names
  // containing "/", "\" or a NUL are rejected, as well as "", "." and "..".
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace common
