/*
 * Handles page files as text: it reads a whole file and rejects it unless it is valid UTF-8,
 * stores new text under a free name without overwriting anything, and derives names and owning
 * teachers from request paths. store_new_page first writes the text under a random hidden name and
 * then renames it, so a name is claimed only once the full content exists.
 */
#include "teacher_apis/site_pages.h"

#include <utf8proc.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/crypto.h"
#include "common/text.h"
#include "teacher_apis/entry_transfers.h"
#include "teacher_apis/free_names.h"

namespace teacher_apis {

namespace fs = std::filesystem;

namespace {

void check_utf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t position = 0;
  const auto length = static_cast<utf8proc_ssize_t>(text.size());
  while (position < length) {
    utf8proc_int32_t code_point = 0;
    const utf8proc_ssize_t step =
        utf8proc_iterate(bytes + position, length - position, &code_point);
    // Stops at the first bad sequence; the message gives its byte offset from the start of the
    // text.
    if (step < 0) {
      throw std::runtime_error("invalid UTF-8 at byte " + std::to_string(position));
    }
    position += step;
  }
}

}  // namespace

std::string read_utf8_file(const fs::path& file) {
  std::ifstream input(file, std::ios::binary);
  if (!input) throw std::runtime_error("cannot open " + file.string());
  std::ostringstream content;
  content << input.rdbuf();
  if (input.bad()) throw std::runtime_error("cannot read " + file.string());
  std::string text = std::move(content).str();
  check_utf8(text);
  return text;
}

std::string store_new_page(const fs::path& folder, std::string_view name, const std::string& text) {
  // Written whole under a private name first, then given its final name without replacing.
  const fs::path staged = folder / (".page-copy-" + common::random_hex(8) + ".tmp");
  common::write_file_atomically(staged, text);
  try {
    return claim_free_name(name, [&](const std::string& candidate) {
      // A false result from rename_no_replace means the candidate already exists, so
      // claim_free_name goes on to its next name.
      return rename_no_replace(staged, folder / candidate) ? Claim::made : Claim::taken;
    });
  } catch (...) {
    std::error_code ignored;
    fs::remove(staged, ignored);
    throw;
  }
}

bool is_html_file_name(std::string_view name) {
  return common::ends_with(common::to_lower_ascii(name), ".html");
}

std::string last_component(std::string_view path) {
  // Example: for "a/b//", end lands on 'b' and separator on index 1, giving "b"; a path made only
  // of separators gives empty.
  const std::size_t end = path.find_last_not_of("/\\");
  if (end == std::string_view::npos) return "";
  const std::size_t separator = path.find_last_of("/\\", end);
  const std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
  return std::string(path.substr(start, end + 1 - start));
}

std::string page_teacher(const SiteScope& scope, const fs::path& folder) {
  if (scope.root_mode()) {
    const fs::path relative = folder.lexically_relative(scope.base->folder);
    // A first component of "." means folder is the base itself, and ".." means it lies outside the
    // base; both fall back to the request's value.
    if (!relative.empty() && *relative.begin() != "." && *relative.begin() != "..") {
      return relative.begin()->string();
    }
  }
  return scope.teacher.value_or(scope.current_teacher);
}

}  // namespace teacher_apis
