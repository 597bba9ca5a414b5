#pragma once
// UTF-8 text helpers and the upload file-name sanitiser.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Decodes UTF-8 into code points; invalid bytes become U+FFFD.
std::u32string decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view text);
std::string encode_utf8(char32_t code_point);

// True for Unicode letter (L*) and number (N*) categories.
bool is_letter_or_number(char32_t code_point);

// ASCII white space trimmed from both ends.
std::string trim(std::string_view text);

// ASCII letters lowered; other bytes unchanged.
std::string to_lower_ascii(std::string_view text);

bool starts_with(std::string_view text, std::string_view prefix);
bool ends_with(std::string_view text, std::string_view suffix);

std::vector<std::string> split(std::string_view text, char separator);

// Replaces every character of the stem that is not a letter, a number, "_", "." or "-" by "_",
// cuts the stem to 100 characters and keeps the extension as it was. The result holds no path
// separator but may be empty, "." or ".."; callers that make a path of it check is_plain_name.
std::string secure_filename(std::string_view filename);

// One path component: not empty, no "/", "\" or NUL byte, neither "." nor "..". (A NUL byte
// would end the name early at the system call, turning "..\0" into "..".)
bool is_plain_name(std::string_view name);

}  // namespace common
