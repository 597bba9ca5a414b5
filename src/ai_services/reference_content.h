#pragma once
// The reference content set into a page request: one block per reference file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ai_services {

// The whole file as UTF-8 text. Throws std::runtime_error with the reason when the file cannot
// be read or is not valid UTF-8.
std::string read_utf8_text_file(const std::filesystem::path& path);

// The block of one picked reference: the file's content under "--- 文件 <name> ---", or
// "--- 文件 <name> (读取失败: <reason>) ---" when it cannot be read; "--- 文件 <as sent> (不存在)
// ---" when the path is invalid (nothing) or not an existing file.
std::string picked_reference_block(const std::optional<std::filesystem::path>& resolved,
                                   std::string_view as_sent);

// One block per file directly in the folder, in listing order, hidden files included;
// "--- 文件 <name> (无法读取) ---" for a file that cannot be read as UTF-8 text.
std::vector<std::string> folder_reference_blocks(const std::filesystem::path& folder);

// The blocks joined by line feeds, or "无参考文件" when there are none.
std::string join_reference_blocks(const std::vector<std::string>& blocks);

}  // namespace ai_services
