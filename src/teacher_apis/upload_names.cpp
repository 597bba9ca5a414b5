#include "teacher_apis/upload_names.h"

#include "common/text.h"

namespace teacher_apis {

std::vector<std::string> upload_components(std::string_view raw_filename) {
  std::string text(raw_filename);
  for (char& character : text) {
    if (character == '\\') character = '/';
  }
  std::vector<std::string> components;
  for (const std::string& part : common::split(text, '/')) {
    if (part.empty() || part == "." || part == "..") continue;
    std::string cleaned = common::secure_filename(part);
    // Built rather than assigned from a literal: GCC 12 warns falsely (-Wrestrict) on the latter.
    if (!common::is_plain_name(cleaned)) cleaned = std::string(1, '_');
    components.push_back(std::move(cleaned));
  }
  return components;
}

}  // namespace teacher_apis
