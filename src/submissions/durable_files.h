#pragma once
// Writing that survives a power cut once it has returned: files reach their final name only
// after their content is on disk, and new folder entries are synced with their folders.

#include <cstdint>
#include <filesystem>

namespace submissions {

// Makes the folder and its missing parents, syncing the parent of each folder it makes. Throws
// std::filesystem::filesystem_error on failure.
void make_folders_durably(const std::filesystem::path& folder);

// Copies `source` to the new file `target` through a temporary name in the target's folder:
// streamed in pieces, synced, renamed, and the folder synced. Gives the size of the stored file
// as read back from disk. Throws std::runtime_error on failure, leaving no file behind.
std::uintmax_t copy_file_durably(const std::filesystem::path& source,
                                 const std::filesystem::path& target);

// Syncs a folder so that entries made or renamed in it are on disk; failures are ignored (the
// change itself already happened).
void sync_folder(const std::filesystem::path& folder);

}  // namespace submissions
