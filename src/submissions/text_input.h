#pragma once
// Texts taken from a request's address, form or JSON body, judged or repaired as UTF-8.

#include <string>
#include <string_view>

namespace submissions {

// True when the text is well-formed UTF-8. Names that are not can never be spelled in a JSON
// answer, so they never name a folder.
bool is_valid_utf8(std::string_view text);

// The text with every invalid UTF-8 sequence replaced by U+FFFD, for values that are only
// stored (a student identifier, an uploaded file's name).
std::string valid_utf8(std::string_view text);

}  // namespace submissions
