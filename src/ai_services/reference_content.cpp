/*
 * Builds the reference text sent with page requests. Each file becomes a heading line followed by
 * its content, or a heading with a note when the file is missing or unreadable.
 * read_utf8_text_file is the one reader and reports problems by throwing. The two block builders
 * catch those errors per file, so an unreadable file changes only its own block.
 * join_reference_blocks then joins the blocks with line feeds.
 */
#include "ai_services/reference_content.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "ai_services/unicode_text.h"

namespace ai_services {

namespace {

std::string block_heading(std::string_view name, std::string_view note = {}) {
  return "--- 文件 " + std::string(name) + std::string(note) + " ---";
}

std::string content_block(const std::filesystem::path& file, const std::string& content) {
  return block_heading(file.filename().string()) + "\n" + content;
}

std::string hex_byte(unsigned char byte) {
  static const char digits[] = "0123456789abcdef";
  return std::string("0x") + digits[byte >> 4] + digits[byte & 0x0F];
}

}  // namespace

std::string read_utf8_text_file(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code form makes a failed check count as "not a directory" instead of throwing.
  if (std::filesystem::is_directory(path, error)) {
    throw std::runtime_error("Is a directory: '" + path.filename().string() + "'");
  }
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    // errno is read right after the failed open, so it still holds the open's reason.
    throw std::runtime_error(std::string(std::strerror(errno)) + ": '" +
                             path.filename().string() + "'");
  }
  std::string content((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (stream.bad()) throw std::runtime_error("read error: '" + path.filename().string() + "'");
  // Example: a file whose byte at index 10 is 0xff is rejected with "invalid UTF-8: byte 0xff at
  // position 10".
  const std::size_t invalid = invalid_utf8_position(content);
  if (invalid != std::string::npos) {
    throw std::runtime_error("invalid UTF-8: byte " +
                             hex_byte(static_cast<unsigned char>(content[invalid])) +
                             " at position " + std::to_string(invalid));
  }
  return content;
}

std::string picked_reference_block(const std::optional<std::filesystem::path>& resolved,
                                   std::string_view as_sent) {
  std::error_code error;
  // Both a path that did not resolve and one that is not a regular file, such as a directory, use
  // the name as sent, since there may be no resolved name.
  if (!resolved || !std::filesystem::is_regular_file(*resolved, error)) {
    return block_heading(as_sent, " (不存在)");
  }
  try {
    return content_block(*resolved, read_utf8_text_file(*resolved));
  } catch (const std::exception& failure) {
    return block_heading(resolved->filename().string(),
                         std::string(" (读取失败: ") + failure.what() + ")");
  }
}

std::vector<std::string> folder_reference_blocks(const std::filesystem::path& folder) {
  std::vector<std::string> blocks;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::error_code error;
    // Subfolders and other non-regular entries are skipped silently. Errors thrown by the
    // directory iterator itself are not caught here and reach the caller.
    if (!entry.is_regular_file(error)) continue;
    try {
      blocks.push_back(content_block(entry.path(), read_utf8_text_file(entry.path())));
    } catch (const std::exception&) {
      blocks.push_back(block_heading(entry.path().filename().string(), " (无法读取)"));
    }
  }
  return blocks;
}

std::string join_reference_blocks(const std::vector<std::string>& blocks) {
  if (blocks.empty()) return "无参考文件";
  std::string joined;
  for (std::size_t index = 0; index < blocks.size(); ++index) {
    if (index > 0) joined.push_back('\n');
    joined += blocks[index];
  }
  return joined;
}

}  // namespace ai_services
