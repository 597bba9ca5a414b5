#pragma once
// Site path resolution: the one place where a path sent by a browser becomes a path on disk.
// Every client-supplied path of the site routes goes through resolve_below (directly or through
// resolve_site_path); nothing else turns request text into a file-system path.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace teacher_apis {

namespace fs = std::filesystem;

// The templates root: templates/ below the base folder, as configured (not made physical).
fs::path templates_root();

// The physical form of an absolute path: "." and ".." applied and symbolic links resolved
// component by component, dangling links included; the path need not exist. Nothing when a
// chain of links is too long (a loop).
std::optional<fs::path> physical_path(const fs::path& absolute);

// True when `path` equals `base` or lies below it, comparing whole components (a sibling
// "teach2" is not within "teach").
bool lies_within(const fs::path& base, const fs::path& path);

// True when `path` lies strictly below `base`.
bool lies_below(const fs::path& base, const fs::path& path);

// Joins `sub_path` ("/" or "\" between components; may be empty, or absolute, which replaces
// the base) to `base`, makes the result physical and accepts it only when it lies within the
// physical base. Nothing when the result leaves the base or the text holds a NUL byte.
std::optional<fs::path> resolve_below(const fs::path& base, std::string_view sub_path);

// Where resolution starts for one request.
struct ResolutionBase {
  fs::path folder;         // physical: the templates root or one site folder
  bool root_mode = false;  // the administrators' view over the whole templates root
};

// The base for a current teacher and an optional target teacher: the templates root for an
// administrator whose target is absent or empty, else the site folder of the target (or of the
// current teacher when the target is absent or empty). Nothing when that name is not a single
// folder name.
std::optional<ResolutionBase> resolution_base(std::string_view current_teacher, bool administrator,
                                              const std::optional<std::string>& target_teacher);

// Site path resolution: resolution_base followed by resolve_below. Nothing when invalid.
std::optional<fs::path> resolve_site_path(std::string_view current_teacher, bool administrator,
                                          std::string_view sub_path,
                                          const std::optional<std::string>& target_teacher);

// The physical site folder templates/<teacher> (existing or not), or nothing when the name is
// not a single folder name.
std::optional<fs::path> site_folder(std::string_view teacher);

}  // namespace teacher_apis
