/*
 * Pulls an HTML document out of a model's free text with PCRE2. Two fixed patterns are compiled
 * once into function-local statics owned by unique_ptrs, and first_match tries each against the
 * whole answer. The doctype pattern is tried first, so an answer holding both forms yields the
 * doctype one. The lazy ".*?" stops at the first closing tag after the opening one.
 */
#include "ai_services/html_extraction.h"

// PCRE2 needs the code unit width defined before its header; 8 selects the byte-oriented API that
// the unsuffixed names below resolve to.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace ai_services {

namespace {

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using Pattern = std::unique_ptr<pcre2_code, CodeDeleter>;

// Compiled once: the patterns are constant and compiled code is safe to share between threads.
Pattern compile(const char* expression) {
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  // Caseless and dot-matches-newline make a document split over lines with any tag case match;
  // MATCH_INVALID_UTF lets invalid bytes in the answer simply not match instead of failing the
  // whole subject.
  pcre2_code* code = pcre2_compile(
      reinterpret_cast<PCRE2_SPTR>(expression), PCRE2_ZERO_TERMINATED,
      PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF,
      &error_code, &error_offset, nullptr);
  // Only the built-in patterns pass through here, so a failure is a programming error rather than
  // a runtime condition.
  if (code == nullptr) throw std::logic_error("invalid built-in pattern");
  return Pattern(code);
}

const pcre2_code* doctype_document() {
  static const Pattern pattern = compile("<!DOCTYPE html>.*?</html>");
  return pattern.get();
}

const pcre2_code* bare_html_document() {
  static const Pattern pattern = compile("<html>.*?</html>");
  return pattern.get();
}

std::optional<std::string> first_match(const pcre2_code* pattern, std::string_view text) {
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
      pcre2_match_data_create_from_pattern(pattern, nullptr));
  const int result = pcre2_match(pattern, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                 0, 0, match.get(), nullptr);
  // Every negative result, whether no match or a matching error, counts as no document, and the
  // caller tries the next pattern.
  if (result < 0) return std::nullopt;
  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(match.get());
  // The first ovector pair holds the whole match's start and end offsets into `text`.
  return std::string(text.substr(offsets[0], offsets[1] - offsets[0]));
}

}  // namespace

std::string extract_html_from_response(std::string_view answer) {
  if (auto document = first_match(doctype_document(), answer)) return *document;
  if (auto document = first_match(bare_html_document(), answer)) return *document;
  return std::string(answer);
}

}  // namespace ai_services
