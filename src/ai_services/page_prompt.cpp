/*
 * Fills the page prompt template by plain substring replacement, one placeholder at a time.
 * replace_every builds a fresh string, so values inserted in one pass are not searched again in
 * that pass.
 */
#include "ai_services/page_prompt.h"

namespace ai_services {

std::string replace_every(std::string text, std::string_view placeholder, std::string_view value) {
  // An empty placeholder would be found at every position, so the text is returned unchanged.
  if (placeholder.empty()) return text;
  std::string result;
  result.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t found = text.find(placeholder); found != std::string::npos;
       found = text.find(placeholder, start)) {
    result.append(text, start, found - start);
    result.append(value);
    // The search resumes after the match. With text "aaa" and placeholder "aa", only the first two
    // characters match, and the result is value + "a".
    start = found + placeholder.size();
  }
  result.append(text, start, std::string::npos);
  return result;
}

std::string assemble_prompt(std::string_view prompt_template, std::string_view prompt,
                            std::string_view reference_content, std::string_view teacher,
                            std::string_view task) {
  std::string text(prompt_template);
  text = replace_every(std::move(text), "{{prompt}}", prompt);
  text = replace_every(std::move(text), "{{ref_content}}", reference_content);
  text = replace_every(std::move(text), "{{teacher}}", teacher);
  return replace_every(std::move(text), "{{task}}", task);
}

}  // namespace ai_services
