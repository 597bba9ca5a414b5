/*
 * Accepts an upload by its extension: the text after the last dot is lower-cased and looked up in
 * a fixed list of fourteen kinds.
 */
#include "submissions/upload_rules.h"

#include <array>

#include "common/text.h"

namespace submissions {

namespace {

constexpr std::array<std::string_view, 14> allowed_extensions = {
    "txt",  "pdf", "png", "jpg",  "jpeg", "gif",  "doc",
    "docx", "zip", "ppt", "pptx", "xls",  "xlsx", "rar"};

}  // namespace

std::optional<std::string> allowed_upload_extension(std::string_view filename) {
  const std::size_t dot = filename.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  // For "Report.Final.PDF" only the part after the last dot counts, giving "pdf"; a name ending in
  // "." gives an empty extension, which no entry matches.
  const std::string extension = common::to_lower_ascii(filename.substr(dot + 1));
  for (std::string_view allowed : allowed_extensions) {
    if (extension == allowed) return extension;
  }
  return std::nullopt;
}

}  // namespace submissions
