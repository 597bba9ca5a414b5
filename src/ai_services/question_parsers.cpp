/*
 * Extracts quiz questions and their options from page HTML in two ways. The strict parser accepts
 * only the system's own markup and needs a data-qid and a question-text element. The broad parser
 * tries several class names and takes options from option containers, falling back to any
 * data-value element; it drops short texts. Both add questions through accept_question, so the
 * keys in `questions` and `options` always match. The broad entry point turns any std::exception
 * into an empty result.
 */
#include "ai_services/question_parsers.h"

#include "ai_services/html_tree.h"
#include "ai_services/unicode_text.h"
#include "common/logging.h"
#include "common/text.h"

namespace ai_services {

using common::Json;

namespace {

constexpr char32_t kEnumerationComma = U'、';

// Position after the leading digits of `characters`, or 0 when it does not start with one.
std::size_t end_of_leading_digits(const std::u32string& characters) {
  std::size_t position = 0;
  while (position < characters.size() && is_decimal_digit(characters[position])) ++position;
  return position;
}

std::string characters_from(const std::u32string& characters, std::size_t position) {
  return common::encode_utf8(std::u32string_view(characters).substr(position));
}

// "<value>. <text>": how the option lists show an option's letter.
std::string labelled(std::string_view value, std::string_view text) {
  return std::string(value) + ". " + std::string(text);
}

void accept_question(ExtractedQuestions& result, std::string text, Json options) {
  // The key comes from the current count, so rejected elements leave no gap: the third accepted
  // question is always question_3.
  const std::string key = "question_" + std::to_string(result.count() + 1);
  result.questions[key] = std::move(text);
  result.options[key] = std::move(options);
}

std::string strict_option_text(const std::string& value, std::string text) {
  // With value "A": "A. Red" is kept, "A Red" and "ARed" become "A. Red", and "Red" becomes "A.
  // Red". An empty text stays empty and is still added.
  if (text.empty()) return text;
  const bool dotted = common::starts_with(text, value + ".");
  if (common::starts_with(text, value) && !dotted) {
    return labelled(value, strip_white_space(std::string_view(text).substr(value.size())));
  }
  if (!dotted) return labelled(value, text);
  return text;
}

Json strict_options(const GumboNode* question) {
  Json options = Json::array();
  for (const GumboNode* option : descendant_elements(
           question, [](const GumboNode* node) { return has_any_class(node, {"option"}); })) {
    const std::string value = attribute_value(option, "data-value").value_or("");
    // Options without a data-value are skipped, so the list can be shorter than the options shown
    // on the page.
    if (value.empty()) continue;
    options.push_back(strict_option_text(value, element_text(option)));
  }
  return options;
}

// An option of the first way, or nothing when it is dropped.
std::optional<std::string> broad_option_text(const std::string& value, const std::string& text) {
  // Unlike the strict form, this form treats a few cases differently. A value followed by nothing
  // drops the option, an empty text drops it, and a missing value keeps the bare text. With value
  // "B", the text "B" gives nothing and "B 2" gives "B. 2".
  if (!value.empty() && common::starts_with(text, value + ".")) return text;
  if (!value.empty() && common::starts_with(text, value)) {
    std::string rest = strip_white_space(std::string_view(text).substr(value.size()));
    if (rest.empty()) return std::nullopt;
    return labelled(value, rest);
  }
  if (text.empty()) return std::nullopt;
  return value.empty() ? text : labelled(value, text);
}

Json broad_options_in_containers(const GumboNode* question) {
  Json options = Json::array();
  for (const GumboNode* container : descendant_elements(question, [](const GumboNode* node) {
         return has_any_class(node, {"options", "choices"});
       })) {
    for (const GumboNode* option : descendant_elements(container, [](const GumboNode* node) {
           return has_any_class(node, {"option", "choice", "answer-option"});
         })) {
      const std::string value = attribute_value(option, "data-value").value_or("");
      if (auto text = broad_option_text(value, element_text(option))) options.push_back(*text);
    }
  }
  return options;
}

Json broad_options_by_value(const GumboNode* question) {
  Json options = Json::array();
  for (const GumboNode* element : descendant_elements(question, [](const GumboNode* node) {
         return attribute_value(node, "data-value").has_value();
       })) {
    const std::string value = *attribute_value(element, "data-value");
    std::string text = element_text(element);
    if (value.empty() || text.empty()) continue;
    // A text already starting with the value plus "." or a space is kept as it is. With value "C",
    // "C 3" stays "C 3" and "3" becomes "C. 3".
    if (!common::starts_with(text, value + ".") && !common::starts_with(text, value + " ")) {
      text = labelled(value, text);
    }
    options.push_back(std::move(text));
  }
  return options;
}

std::string broad_question_text(const GumboNode* question) {
  const GumboNode* text_element =
      first_descendant_with_class(question, {"question-text", "question-stem", "title"});
  // Without a text element, the whole question element's text is used with no number prefix
  // removed.
  if (text_element == nullptr) return element_text(question);
  return remove_broad_number_prefix(element_text(text_element));
}

ExtractedQuestions parse_broad_markup(std::string_view html) {
  ExtractedQuestions result;
  const HtmlDocument document(html);
  for (const GumboNode* question : descendant_elements(document.root(), [](const GumboNode* node) {
         return has_any_class(node, {"question", "quiz-item", "problem", "exercise"});
       })) {
    std::string text = broad_question_text(question);
    Json options = broad_options_in_containers(question);
    // The data-value fallback runs only when the container search found nothing, so the two
    // sources are never mixed.
    if (options.empty()) options = broad_options_by_value(question);
    // Characters are counted, not bytes. A six-character Chinese stem passes, while "1+1=?" (5
    // characters) is dropped.
    if (character_count(text) > 5) accept_question(result, std::move(text), std::move(options));
  }
  return result;
}

}  // namespace

std::string remove_strict_number_prefix(std::string_view text) {
  const std::u32string characters = common::decode_utf8(text);
  std::size_t position = end_of_leading_digits(characters);
  // Position 0 means there is no leading digit, so the text is returned as given, without decoding
  // and encoding it again.
  if (position == 0) return std::string(text);
  // Example: "12.、 What" loses all of "12.、 " and gives "What". The broad version stops after the
  // single "." and gives "、 What".
  while (position < characters.size() &&
         (characters[position] == U'.' || characters[position] == kEnumerationComma ||
          is_white_space(characters[position]))) {
    ++position;
  }
  return characters_from(characters, position);
}

std::string remove_broad_number_prefix(std::string_view text) {
  const std::u32string characters = common::decode_utf8(text);
  std::size_t position = end_of_leading_digits(characters);
  if (position == 0) return std::string(text);
  if (position < characters.size() &&
      (characters[position] == U'.' || characters[position] == kEnumerationComma)) {
    ++position;
  }
  while (position < characters.size() && is_white_space(characters[position])) ++position;
  return characters_from(characters, position);
}

ExtractedQuestions parse_questions_strict(std::string_view html) {
  ExtractedQuestions result;
  const HtmlDocument document(html);
  for (const GumboNode* question : descendant_elements(document.root(), [](const GumboNode* node) {
         return has_any_class(node, {"question"});
       })) {
    // Questions without a non-empty data-qid or a question-text descendant are skipped before any
    // options are read.
    if (attribute_value(question, "data-qid").value_or("").empty()) continue;
    const GumboNode* text_element = first_descendant_with_class(question, {"question-text"});
    if (text_element == nullptr) continue;
    std::string text = remove_strict_number_prefix(element_text(text_element));
    Json options = strict_options(question);
    // A text left empty by the prefix removal is dropped, so a question-text of just "3." gives no
    // question.
    if (!text.empty()) accept_question(result, std::move(text), std::move(options));
  }
  return result;
}

ExtractedQuestions parse_questions_broad(std::string_view html) {
  // Any std::exception from parsing, including from building the document, ends here. Callers can
  // tell it apart from a page with no questions only by the log line.
  try {
    return parse_broad_markup(html);
  } catch (const std::exception& error) {
    common::log_line(std::string("本地解析失败：") + error.what());
    return {};
  }
}

}  // namespace ai_services
