#pragma once
// Making the name of an archive entry safe before it is written below a target folder.

#include <string>
#include <string_view>
#include <vector>

namespace teacher_apis {

// The components an entry name (already decoded to UTF-8) leads to: "\" and "/" both separate
// components, a drive prefix such as "C:" is removed, empty, "." and ".." components are
// dropped, and characters that file systems refuse in names (control characters and
// < > : " | ? *) become "_". Empty when nothing is left; no result can leave the target folder.
std::vector<std::string> safe_entry_components(std::string_view entry_name);

// True when the entry stands for a folder (its name ends in "/").
bool names_folder(std::string_view entry_name);

}  // namespace teacher_apis
