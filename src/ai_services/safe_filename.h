#pragma once
// The file-name sanitiser of the AI routes: no length limit, and the extension is not treated
// apart (unlike common::secure_filename).

#include <string>
#include <string_view>

namespace ai_services {

// Keeps the text after the last "/" or "\", replaces every character that is not a letter or
// digit of any script, "_", a CJK ideograph (U+4E00 to U+9FA5), "." or "-" by "_", removes
// leading dots, and gives `fallback` when nothing is left. The result is always a plain name.
std::string safe_filename(std::string_view name, std::string_view fallback = "unnamed");

}  // namespace ai_services
