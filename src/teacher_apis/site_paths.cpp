/*
 * Turns request paths into physical paths and checks containment. Symbolic links and dot
 * components are resolved by hand, one component at a time, so a path can be judged even when
 * parts of it do not exist. resolve_below makes both the base and the joined path physical before
 * comparing their components. resolution_base picks the base folder from the teacher value and the
 * administrator flag, and resolve_site_path combines the two steps.
 */
#include "teacher_apis/site_paths.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "common/folders.h"
#include "common/text.h"

namespace teacher_apis {

namespace {

// More links than this in one path is taken for a loop, as the system's own resolver does.
constexpr int kLinkLimit = 40;

// The non-empty components after the root, in order.
std::vector<std::string> components_of(const fs::path& path) {
  std::vector<std::string> parts;
  // Iterating a path yields an empty element for a trailing separator; skipping it keeps component
  // counts comparable.
  for (const auto& part : path.relative_path()) {
    if (!part.empty()) parts.push_back(part.string());
  }
  return parts;
}

}  // namespace

fs::path templates_root() { return common::base_folder() / "templates"; }

std::optional<fs::path> physical_path(const fs::path& absolute) {
  std::vector<std::string> initial = components_of(absolute);
  std::deque<std::string> pending(initial.begin(), initial.end());
  fs::path result = absolute.root_path();
  int links_followed = 0;
  while (!pending.empty()) {
    const std::string part = std::move(pending.front());
    pending.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      // Earlier links have already been replaced by their targets, so ".." climbs the physical
      // parent; the parent of a root is the root itself.
      result = result.parent_path();
      continue;
    }
    const fs::path candidate = result / part;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(candidate, error);
    // A missing entry or any status error counts as a plain component, which is why paths that do
    // not exist yet still resolve.
    if (error || !fs::is_symlink(status)) {
      result = candidate;
      continue;
    }
    if (++links_followed > kLinkLimit) return std::nullopt;
    const fs::path target = fs::read_symlink(candidate, error);
    if (error) return std::nullopt;
    // A relative target is read from the link's parent, which result still holds; an absolute one
    // restarts at its root. Example: with /a/l linking to ../b, pending becomes "..", "b" and
    // result ends as /b.
    if (target.is_absolute()) result = target.root_path();
    std::vector<std::string> target_parts = components_of(target);
    pending.insert(pending.begin(), target_parts.begin(), target_parts.end());
  }
  return result;
}

bool lies_within(const fs::path& base, const fs::path& path) {
  // Both paths are expected in physical form; no normalisation happens here.
  if (base.root_path() != path.root_path()) return false;
  const std::vector<std::string> base_parts = components_of(base);
  const std::vector<std::string> path_parts = components_of(path);
  if (path_parts.size() < base_parts.size()) return false;
  return std::equal(base_parts.begin(), base_parts.end(), path_parts.begin());
}

bool lies_below(const fs::path& base, const fs::path& path) {
  return lies_within(base, path) && components_of(path).size() > components_of(base).size();
}

std::optional<fs::path> resolve_below(const fs::path& base, std::string_view sub_path) {
  if (sub_path.find('\0') != std::string_view::npos) return std::nullopt;
  std::string text(sub_path);
  std::replace(text.begin(), text.end(), '\\', '/');
  const std::optional<fs::path> physical_base = physical_path(fs::absolute(base));
  if (!physical_base) return std::nullopt;
  const fs::path requested(text);
  // An absolute request is still accepted only if it lands within the base. Example: base
  // /srv/templates/t and "../u" give /srv/templates/u, which fails the check.
  const fs::path joined = requested.is_absolute() ? requested : *physical_base / requested;
  std::optional<fs::path> result = physical_path(joined);
  if (!result || !lies_within(*physical_base, *result)) return std::nullopt;
  return result;
}

std::optional<fs::path> site_folder(std::string_view teacher) {
  if (!common::is_plain_name(teacher)) return std::nullopt;
  return physical_path(fs::absolute(templates_root() / std::string(teacher)));
}

std::optional<ResolutionBase> resolution_base(std::string_view current_teacher, bool administrator,
                                              const std::optional<std::string>& target_teacher) {
  const bool target_given = target_teacher.has_value() && !target_teacher->empty();
  // A non-administrator's empty target also counts as not given and so falls back to the current
  // teacher's own site.
  if (administrator && !target_given) {
    std::optional<fs::path> root = physical_path(fs::absolute(templates_root()));
    if (!root) return std::nullopt;
    return ResolutionBase{*root, true};
  }
  std::optional<fs::path> folder = site_folder(target_given ? *target_teacher : current_teacher);
  if (!folder) return std::nullopt;
  return ResolutionBase{*folder, false};
}

std::optional<fs::path> resolve_site_path(std::string_view current_teacher, bool administrator,
                                          std::string_view sub_path,
                                          const std::optional<std::string>& target_teacher) {
  std::optional<ResolutionBase> base =
      resolution_base(current_teacher, administrator, target_teacher);
  if (!base) return std::nullopt;
  return resolve_below(base->folder, sub_path);
}

}  // namespace teacher_apis
