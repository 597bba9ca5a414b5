/*
 * Picks the base and resource folders from environment variables. It falls back to the
 * executable's folder, or to an upward search for a folder holding statics/ and defaults/.
 * configure_locations sets the base folder before creating uploads/template_attachments, so that
 * folder lands under the chosen base.
 */
#include "app/locations.h"

#include <cstdlib>

#include "common/folders.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// An environment variable that is set and not empty.
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  // An empty value counts as unset, so CLASSROOM_HOME="" falls back to the executable's folder.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

bool holds_resources(const fs::path& folder) {
  std::error_code error;
  // The error_code form makes an unreadable folder count as not holding resources instead of
  // throwing.
  return fs::is_directory(folder / "statics", error) &&
         fs::is_directory(folder / "defaults", error);
}

}  // namespace

std::filesystem::path choose_base_folder() {
  if (auto home = environment("CLASSROOM_HOME")) return fs::absolute(*home);
  return common::executable_folder();
}

std::optional<std::filesystem::path> find_resource_folder(const std::filesystem::path& start) {
  fs::path folder = fs::absolute(start).lexically_normal();
  // A trailing separator, as in "/opt/app/", leaves an empty filename; stepping to the parent
  // makes "/opt/app" the first folder checked.
  if (folder.filename().empty() && folder.has_parent_path()) folder = folder.parent_path();
  while (true) {
    if (holds_resources(folder)) return folder;
    if (folder == folder.root_path() || !folder.has_parent_path()) return std::nullopt;
    fs::path parent = folder.parent_path();
    // Ends the climb if parent_path stops changing the path, so the loop cannot spin.
    if (parent == folder) return std::nullopt;
    folder = parent;
  }
}

std::filesystem::path choose_resource_folder() {
  if (auto resources = environment("CLASSROOM_RESOURCES")) return fs::absolute(*resources);
  const fs::path executable = common::executable_folder();
  return find_resource_folder(executable).value_or(executable);
}

void configure_locations() {
  common::set_base_folder(choose_base_folder());
  common::set_resource_folder(choose_resource_folder());
  fs::create_directories(common::base_folder() / "uploads" / "template_attachments");
}

}  // namespace app
