#pragma once
// Restoring the delivered default files into the base folder at every start.

#include <filesystem>

namespace app {

// Copies the delivered defaults (resource folder's defaults/uploads, data, templates/teach, logs)
// into the base folder. Existing files are kept, except a shared collection file (a ".json" below
// data/shared) that is empty, white space, an empty list or object, or unreadable: it is
// replaced and "[OK] 从打包资源恢复配置文件：{dest_file}" is logged. Throws on a failing copy.
void initialize_folders();

// As initialize_folders, from `defaults_folder` into `base_folder`.
void restore_defaults(const std::filesystem::path& defaults_folder,
                      const std::filesystem::path& base_folder);

// True when an existing shared collection file holds nothing worth keeping: empty or white space,
// an empty list or object, or text that cannot be read or parsed as JSON.
bool is_shared_file_replaceable(const std::filesystem::path& file);

}  // namespace app
