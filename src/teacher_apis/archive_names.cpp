/*
 * Turns an archive entry name into path components that stay below the target: a drive prefix
 * goes, backslashes count as slashes, empty, dot and dot-dot parts are dropped, and refused
 * characters become underscores.
 */
#include "teacher_apis/archive_names.h"

#include "common/text.h"

namespace teacher_apis {

namespace {

bool has_drive_prefix(std::string_view name) {
  const bool letter = name.size() >= 2 &&
                      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return letter && name[1] == ':';
}

bool refused_in_names(char character) {
  const auto byte = static_cast<unsigned char>(character);
  return byte < 0x20 || byte == 0x7f ||
         std::string_view("<>:\"|?*").find(character) != std::string_view::npos;
}

}  // namespace

std::vector<std::string> safe_entry_components(std::string_view entry_name) {
  // "C:\a\..\b?.txt" loses "C:", becomes "/a/../b?.txt", and yields a and b_.txt; the ".." is
  // dropped, not applied.
  if (has_drive_prefix(entry_name)) entry_name.remove_prefix(2);
  std::string text(entry_name);
  for (char& character : text) {
    if (character == '\\') character = '/';
  }
  std::vector<std::string> components;
  for (std::string part : common::split(text, '/')) {
    if (part.empty() || part == "." || part == "..") continue;
    for (char& character : part) {
      if (refused_in_names(character)) character = '_';
    }
    components.push_back(std::move(part));
  }
  return components;
}

bool names_folder(std::string_view entry_name) { return common::ends_with(entry_name, "/"); }

}  // namespace teacher_apis
