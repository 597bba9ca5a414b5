/*
 * Keeps the process-wide base and resource folders in function-local statics that start as the
 * working directory and are replaced by the setters. It finds the executable's folder through
 * /proc/self/exe.
 */
#include "common/folders.h"

#include <system_error>

namespace common {
namespace {

std::filesystem::path working_folder() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::current_path(error);
  // Falls back to "." when the working directory cannot be read, so callers always get a usable
  // relative path.
  return error ? std::filesystem::path(".") : folder;
}

std::filesystem::path& base_folder_storage() {
  // Initialised on the first call only, so a setter called before any getter replaces the value
  // before anyone reads it.
  static std::filesystem::path folder = working_folder();
  return folder;
}

std::filesystem::path& resource_folder_storage() {
  static std::filesystem::path folder = working_folder();
  return folder;
}

}  // namespace

const std::filesystem::path& base_folder() { return base_folder_storage(); }

void set_base_folder(const std::filesystem::path& folder) { base_folder_storage() = folder; }

const std::filesystem::path& resource_folder() { return resource_folder_storage(); }

void set_resource_folder(const std::filesystem::path& folder) {
  resource_folder_storage() = folder;
}

std::filesystem::path resource_path(const std::string& relative) {
  return resource_folder() / relative;
}

std::filesystem::path executable_folder() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  // When the /proc link cannot be read, the working folder is returned instead.
  if (error || executable.empty()) {
    return working_folder();
  }
  return executable.parent_path();
}

}  // namespace common
