#pragma once
// Exact text substitution with PCRE2: a compiled pattern and a left-to-right replacement of its
// non-overlapping matches. Characters outside the matches are copied byte for byte.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace teacher_apis {

// The texts of one match: the whole match first, then each capture group (empty when unset).
using MatchGroups = std::vector<std::string_view>;

class TextPattern {
 public:
  // How the expression is read: as a regular expression, or as plain text to find as it is.
  enum class Kind { expression, literal };

  // Compiles a case-sensitive pattern with Unicode-aware classes (UTF and UCP). Throws
  // std::invalid_argument with the compiler's message when the expression is invalid.
  explicit TextPattern(std::string_view expression, Kind kind = Kind::expression);
  ~TextPattern();
  TextPattern(const TextPattern&) = delete;
  TextPattern& operator=(const TextPattern&) = delete;

  // Every non-overlapping match, from left to right, replaced by what `replacement` gives for
  // it. Throws std::runtime_error when the text is not valid UTF-8 or matching fails.
  std::string replace_each(std::string_view text,
                           const std::function<std::string(const MatchGroups&)>& replacement) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
};

// `text` with every non-overlapping occurrence of `literal` replaced by `replacement`. Throws
// std::runtime_error when the text is not valid UTF-8.
std::string replace_literal(std::string_view text, std::string_view literal,
                            std::string_view replacement);

}  // namespace teacher_apis
