/*
 * Forwards each call to a teacher_apis or submissions function, adding nothing but the
 * empty-teacher check, so the AI routes depend on these few signatures alone.
 */
#include "ai_services/site_access.h"

#include "submissions/page_prompt_template.h"
#include "teacher_apis/folder_metadata.h"
#include "teacher_apis/site_paths.h"

namespace ai_services {

std::optional<std::filesystem::path> resolve_in_site(const std::string& current_teacher,
                                                     const std::string& teacher,
                                                     const std::string& sub_path) {
  // A named target teacher never means the administrators' root mode, so the administrator
  // flag changes nothing here.
  if (teacher.empty()) return std::nullopt;
  return teacher_apis::resolve_site_path(current_teacher, false, sub_path, teacher);
}

common::Json read_task_metadata(const std::filesystem::path& folder) {
  return teacher_apis::read_folder_metadata(folder);
}

bool write_task_metadata(const std::filesystem::path& folder, const common::Json& metadata) {
  return teacher_apis::write_folder_metadata(folder, metadata);
}

const std::string& page_prompt_template() { return submissions::default_prompt_template(); }

}  // namespace ai_services
