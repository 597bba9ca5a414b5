/*
 * Normalises client-supplied paths and tests them against the rules the file routes use to refuse
 * hidden, foreign or private files. path_components resolves separators, "." and ".." much as a
 * file system would. The three store checks compare its result, so different spellings of one file
 * are caught alike. The front-end checks work on the raw text instead.
 */
#include "app/protected_paths.h"

#include <array>
#include <string>

#include "common/text.h"

namespace app {

namespace {

constexpr std::array<std::string_view, 23> kFrontEndExtensions = {
    "html", "htm", "css",   "js",  "png", "jpg", "jpeg", "gif", "svg", "ico", "txt", "pdf",
    "webp", "bmp", "woff2", "zip", "rar", "7z",  "tar",  "gz",  "bz2", "xz",  "zst"};

bool is_separator(char character) { return character == '/' || character == '\\'; }

}  // namespace

std::vector<std::string> path_components(std::string_view path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  // The <= gives one last pass for the text after the final separator: "a/b" yields "a" and then
  // "b", and a trailing "/" yields an empty component that is dropped.
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end])) ++end;
    const std::string_view component = path.substr(start, end - start);
    if (component == "..") {
      // A ".." that climbs above the start is kept: "a/../../b" gives {"..", "b"}, which the store
      // checks then reject by count or by the leading "..".
      if (!components.empty() && components.back() != "..") {
        components.pop_back();
      } else {
        components.emplace_back(component);
      }
    } else if (!component.empty() && component != ".") {
      components.emplace_back(component);
    }
    start = end + 1;
  }
  return components;
}

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

bool is_hidden_front_end_path(std::string_view path) {
  return path.find("..") != std::string_view::npos || common::starts_with(path, ".") ||
         path.find("/.") != std::string_view::npos;
}

bool has_served_front_end_extension(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string extension = common::to_lower_ascii(path.substr(dot + 1));
  for (const auto served : kFrontEndExtensions) {
    if (extension == served) return true;
  }
  return false;
}

bool has_hidden_component(std::string_view path) {
  for (const auto& component : common::split(path, '/')) {
    if (common::starts_with(component, ".")) return true;
  }
  return false;
}

bool is_private_students_file(std::string_view path) {
  const auto components = path_components(path);
  return components.size() == 2 && components[0] != ".." &&
         common::to_lower_ascii(components[1]) == "student.json";
}

bool is_account_store_file(std::string_view path) {
  const auto components = path_components(path);
  return components.size() == 1 &&
         common::starts_with(common::to_lower_ascii(components[0]), "accounts.json");
}

bool is_ai_config_file(std::string_view path) {
  const auto components = path_components(path);
  return components.size() == 1 &&
         common::starts_with(common::to_lower_ascii(components[0]), "ai_config.json");
}

}  // namespace app
