#include "submissions/page_prompt_template.h"

#include "common/folders.h"
#include "submissions/record_files.h"

namespace submissions {

namespace {

constexpr const char* template_resource = "resources/prompts/page_prompt_template.txt";

std::string load_template() {
  std::string text = read_file_text(common::resource_path(template_resource));
  // Editors add a final line break; the template itself ends with its last sentence.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

const std::string& default_prompt_template() {
  static const std::string text = load_template();
  return text;
}

}  // namespace submissions
