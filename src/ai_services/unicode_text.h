#pragma once
// Unicode-aware text helpers for the AI routes: lengths and prefixes counted in characters,
// white space and decimal digits of any script.

#include <cstddef>
#include <string>
#include <string_view>

namespace ai_services {

// The number of characters (code points) of a UTF-8 text; an invalid byte counts as one.
std::size_t character_count(std::string_view text);

// The first `count` characters of a UTF-8 text (the whole text when it is shorter).
std::string first_characters(std::string_view text, std::size_t count);

// The last `count` characters of a UTF-8 text (the whole text when it is shorter).
std::string last_characters(std::string_view text, std::size_t count);

// True for white space as the common text functions of scripting languages see it: ASCII
// blanks and controls 0x1C-0x1F, U+0085, the space separators (such as U+00A0 and U+3000) and
// the line and paragraph separators.
bool is_white_space(char32_t code_point);

// True for a decimal digit of any script (general category Nd).
bool is_decimal_digit(char32_t code_point);

// The text without leading and trailing white space (is_white_space).
std::string strip_white_space(std::string_view text);

// Gives the position of the first byte that is not part of valid UTF-8, or npos when the whole
// text is valid.
std::size_t invalid_utf8_position(std::string_view text);

}  // namespace ai_services
