/*
 * Looks up the teacher's site folder first; an unknown teacher gives nothing at once, otherwise
 * the sub-path is resolved below that folder.
 */
#include "ai_services/teacher_path.h"

#include "teacher_apis/site_paths.h"

namespace ai_services {

std::optional<std::filesystem::path> safe_join_teacher_path(std::string_view teacher,
                                                            std::string_view sub_path) {
  const auto site = teacher_apis::site_folder(teacher);
  if (!site) return std::nullopt;
  return teacher_apis::resolve_below(*site, sub_path);
}

}  // namespace ai_services
