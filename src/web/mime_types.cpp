/*
 * Maps a file name to a Content-Type through a fixed extension table, falling back to
 * application/octet-stream; the text types carry charset=utf-8.
 */
#include "web/mime_types.h"

#include <unordered_map>

#include "common/text.h"

namespace web {

std::string guess_content_type(const std::string& filename) {
  // Built once, on the first call; a function-local static is initialised safely even when several
  // threads call at once.
  static const std::unordered_map<std::string, std::string> types = {
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"xhtml", "application/xhtml+xml"},
      {"css", "text/css; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"txt", "text/plain; charset=utf-8"},
      {"md", "text/markdown; charset=utf-8"},
      {"csv", "text/csv; charset=utf-8"},
      {"xml", "application/xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"svg", "image/svg+xml"},
      {"ico", "image/vnd.microsoft.icon"},
      {"webp", "image/webp"},
      {"bmp", "image/bmp"},
      {"avif", "image/avif"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"pdf", "application/pdf"},
      {"zip", "application/zip"},
      {"rar", "application/vnd.rar"},
      {"7z", "application/x-7z-compressed"},
      {"tar", "application/x-tar"},
      {"gz", "application/gzip"},
      {"bz2", "application/x-bzip2"},
      {"xz", "application/x-xz"},
      {"zst", "application/zstd"},
      {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},
      {"ogg", "audio/ogg"},
      {"mp4", "video/mp4"},
      {"webm", "video/webm"},
      {"doc", "application/msword"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"xls", "application/vnd.ms-excel"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"ppt", "application/vnd.ms-powerpoint"},
      {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
  };
  // Only the last path segment is looked at, so a dot in a folder name such as "v1.2/readme" does
  // not count as an extension.
  std::size_t slash = filename.find_last_of('/');
  std::string name = slash == std::string::npos ? filename : filename.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  // No dot at all means no extension. A trailing dot gives an empty extension, which the table
  // does not hold, so it gets the same fallback.
  if (dot == std::string::npos) return "application/octet-stream";
  // Only the text after the last dot counts, and it is lowercased: "Photo.TAR.GZ" gives "gz",
  // which maps to application/gzip, while ".bashrc" gives "bashrc", which is unknown.
  auto found = types.find(common::to_lower_ascii(name.substr(dot + 1)));
  return found == types.end() ? "application/octet-stream" : found->second;
}

}  // namespace web
