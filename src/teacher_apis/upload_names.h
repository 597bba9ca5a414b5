#pragma once
// Where an uploaded file goes: the name a browser sends may carry a relative folder path (a
// folder upload), which is reduced to clean components below the target folder.

#include <string>
#include <string_view>
#include <vector>

namespace teacher_apis {

// The components of an uploaded file's name: "\" becomes "/", empty, "." and ".." components
// are dropped, each remaining one is cleaned by secure_filename, and one that cleans to
// nothing (or to "." or "..") becomes "_". The last component is the file name; the others are
// folders below the target folder. Empty when nothing is left.
std::vector<std::string> upload_components(std::string_view raw_filename);

}  // namespace teacher_apis
