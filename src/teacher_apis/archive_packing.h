#pragma once
// Packing chosen files and folders of a site into a ZIP archive on disk (deflate), for a
// download that streams it from there.

#include <filesystem>
#include <vector>

namespace teacher_apis {

// Writes a new archive at `archive_path` (replacing that file). A file of `selected` is stored
// under its own name; a folder's files (all of them, hidden ones included) under their paths
// relative to the folder's parent, "/" between components; empty folders and symbolic links
// inside folders are not stored. A name already in the archive gets the next free name, since
// the archive library keeps names unique. No entries gives a valid empty archive. Throws
// std::runtime_error with the library's text on failure.
void write_archive(const std::filesystem::path& archive_path,
                   const std::vector<std::filesystem::path>& selected);

}  // namespace teacher_apis
