/*
 * Wraps PCRE2 compiled patterns for UTF-8 text with find-and-replace. A TextPattern owns its
 * compiled code through the Compiled struct. replace_each walks the text match by match, copying
 * the text between matches and inserting what the callback returns for each match's groups.
 * replace_literal builds a literal pattern for a single call.
 */
#include "teacher_apis/text_patterns.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

namespace teacher_apis {

namespace {

std::string error_text(int code) {
  PCRE2_UCHAR buffer[256];
  // A negative result means the code is unknown or the buffer is too small; only the number is
  // reported then.
  if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) {
    return "pattern error " + std::to_string(code);
  }
  return reinterpret_cast<const char*>(buffer);
}

struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

MatchGroups groups_of(std::string_view text, const PCRE2_SIZE* offsets, int count) {
  MatchGroups groups;
  for (int index = 0; index < count; ++index) {
    const PCRE2_SIZE start = offsets[2 * index];
    const PCRE2_SIZE end = offsets[2 * index + 1];
    // A group that took no part in the match gets a default entry, so indexes still line up with
    // group numbers.
    if (start == PCRE2_UNSET) {
      groups.emplace_back();
    } else {
      groups.push_back(text.substr(start, end - start));
    }
  }
  return groups;
}

}  // namespace

struct TextPattern::Compiled {
  pcre2_code* code = nullptr;
  // A failed compile leaves code null; pcre2_code_free then does nothing.
  ~Compiled() { pcre2_code_free(code); }
};

TextPattern::TextPattern(std::string_view expression, Kind kind)
    : compiled_(std::make_unique<Compiled>()) {
  // Character classes only matter to expressions; plain text refuses the option.
  const uint32_t options =
      kind == Kind::literal ? PCRE2_UTF | PCRE2_LITERAL : PCRE2_UTF | PCRE2_UCP;
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  compiled_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()),
                                  expression.size(), options, &error_code, &error_offset, nullptr);
  // compiled_ already owns the Compiled object, so the throw frees it.
  if (compiled_->code == nullptr) {
    throw std::invalid_argument(error_text(error_code) + " at offset " +
                                std::to_string(error_offset));
  }
}

TextPattern::~TextPattern() = default;

std::string TextPattern::replace_each(
    std::string_view text,
    const std::function<std::string(const MatchGroups&)>& replacement) const {
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
      pcre2_match_data_create_from_pattern(compiled_->code, nullptr));
  if (!match) throw std::runtime_error("out of memory");
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  std::string result;
  PCRE2_SIZE position = 0;
  // The whole text is checked for valid UTF-8 on the first call only.
  uint32_t options = 0;
  while (position <= text.size()) {
    const int count =
        pcre2_match(compiled_->code, subject, text.size(), position, options, match.get(), nullptr);
    if (count == PCRE2_ERROR_NOMATCH) break;
    if (count < 0) throw std::runtime_error(error_text(count));
    options = PCRE2_NO_UTF_CHECK;
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(match.get());
    // offsets[0] and offsets[1] bound the whole match; the text before it is kept unchanged.
    result.append(text.substr(position, offsets[0] - position));
    result += replacement(groups_of(text, offsets, count));
    if (offsets[1] == offsets[0]) {
      // An empty match would be found again at the same place: copy one character and go on.
      if (offsets[1] == text.size()) {
        // Example: "x*" on "ab" matches empty at 0, 1 and 2, giving R a R b R, where R is the
        // replacement. Setting position past the end also skips the tail copy below.
        position = text.size() + 1;
        break;
      }
      std::size_t next = offsets[1] + 1;
      // Skips continuation bytes so that a multibyte character is copied whole.
      while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) {
        ++next;
      }
      result.append(text.substr(offsets[1], next - offsets[1]));
      position = next;
    } else {
      position = offsets[1];
    }
  }
  if (position < text.size()) result.append(text.substr(position));
  return result;
}

std::string replace_literal(std::string_view text, std::string_view literal,
                            std::string_view replacement) {
  // An empty literal would match between every character, so the text is returned as it is.
  if (literal.empty()) return std::string(text);
  const TextPattern pattern(literal, TextPattern::Kind::literal);
  return pattern.replace_each(text, [&](const MatchGroups&) { return std::string(replacement); });
}

}  // namespace teacher_apis
