#pragma once
// Extracting quiz questions and their options from a page's markup.

#include <string>
#include <string_view>

#include "common/json_file.h"

namespace ai_services {

// `questions` maps "question_<n>" (n = 1, 2, ... in the order questions are accepted) to the
// question's text; `options` maps the same keys to lists of option texts.
struct ExtractedQuestions {
  common::Json questions = common::Json::object();
  common::Json options = common::Json::object();
  std::size_t count() const { return questions.size(); }
};

// The text without a leading run of decimal digits (any script) and the run of ".", "、" and
// white space after it; unchanged when it does not start with a digit.
std::string remove_strict_number_prefix(std::string_view text);

// The text without a leading run of decimal digits (any script), one optional "." or "、" and
// the white space after it; unchanged when it does not start with a digit.
std::string remove_broad_number_prefix(std::string_view text);

// The system's own question markup: elements of class "question" with a non-empty data-qid,
// the text of their first "question-text" descendant, options of class "option" with a
// non-empty data-value, shown as "<value>. <text>".
ExtractedQuestions parse_questions_strict(std::string_view html);

// Common quiz markup as well ("question", "quiz-item", "problem", "exercise"; "question-text",
// "question-stem", "title"; options inside "options" or "choices", else any data-value
// element); only questions longer than 5 characters. Never throws: a failure is logged and
// gives an empty result.
ExtractedQuestions parse_questions_broad(std::string_view html);

}  // namespace ai_services
