#pragma once
// Putting entries into a folder of a site without ever replacing what is there: storing an
// uploaded file, moving and copying files and folders. Every destination name is claimed
// atomically under the free-name rule. All paths given here have passed site path resolution.

#include <filesystem>
#include <string>
#include <string_view>

namespace teacher_apis {

// Renames `from` to `to` unless something of that name exists; false when it does. Throws
// std::system_error on any other failure (EXDEV across file systems).
bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Stores the content of `source_file` as a new file in `folder` named `name`, or the first
// free name; never replaces. Gives the name used. Throws std::system_error on failure (a file
// already created is then removed).
std::string store_new_file(const std::filesystem::path& source_file,
                           const std::filesystem::path& folder, std::string_view name);

// Moves `source` (a file, or a folder with everything in it) into `folder` under its own name,
// or the first free name when that exists there. Across file systems it copies and deletes.
// Gives the final name. Throws on failure; what was moved stays moved.
std::string move_into(const std::filesystem::path& source, const std::filesystem::path& folder);

// Copies `source` into `folder` under its own name or the first free name. A folder is copied
// as it was when the copy began (so a copy into itself never descends into its own output);
// symbolic links inside it are skipped. Files and folders keep their modification time and
// permission bits. Gives the final name. Throws on failure; what was copied stays.
std::string copy_into(const std::filesystem::path& source, const std::filesystem::path& folder);

}  // namespace teacher_apis
