#pragma once
// Filling the page prompt template with a page request.

#include <string>
#include <string_view>

namespace ai_services {

// Every occurrence of `placeholder` in `text` replaced by `value` (the inserted text is not
// searched again).
std::string replace_every(std::string text, std::string_view placeholder, std::string_view value);

// The template with "{{prompt}}", "{{ref_content}}", "{{teacher}}" and "{{task}}" replaced in
// this order, each at every occurrence; a placeholder inside an earlier value is replaced by the
// later steps. "{{activity_id}}" stays as it is.
std::string assemble_prompt(std::string_view prompt_template, std::string_view prompt,
                            std::string_view reference_content, std::string_view teacher,
                            std::string_view task);

}  // namespace ai_services
