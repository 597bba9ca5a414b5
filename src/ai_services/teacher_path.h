#pragma once
// Confining a client-supplied path to one teacher's site folder, without the administrator's
// root mode.

#include <filesystem>
#include <optional>
#include <string_view>

namespace ai_services {

// The canonical absolute path of `sub_path` (which may use "/" or "\") inside the site folder
// templates/<teacher>, or nothing when the teacher is not a single folder name or the result
// lies outside the site folder. An empty sub-path gives the site folder itself; the path need
// not exist.
std::optional<std::filesystem::path> safe_join_teacher_path(std::string_view teacher,
                                                            std::string_view sub_path);

}  // namespace ai_services
