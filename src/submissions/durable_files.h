#pragma once
// Writing that survives a power cut once it has returned: a new file gets its name only after
// its content is on disk, and new folder entries are synced with their folders.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace submissions {

// Makes the folder and its missing parents, syncing the parent of each folder it makes. Throws
// std::filesystem::filesystem_error on failure.
void make_folders_durably(const std::filesystem::path& folder);

// Writes a new file's whole content into the open descriptor; throws on failure.
using ContentWriter = std::function<void(int descriptor)>;

struct StoredFile {
  std::string name;
  std::uintmax_t size = 0;
};

// Stores a new file in `folder`: `write` fills it, it is synced, and only then does it appear
// under the name `choose_name` gives, so that no reader ever meets it half-written. A name that is
// already taken is never replaced: `choose_name` is asked again. The folder itself is not synced
// (see sync_folder_together); until it is, a power cut may lose the new entry. Gives the name and
// the size read back from disk. Throws std::runtime_error on failure, leaving no file behind.
StoredFile store_new_file(const std::filesystem::path& folder,
                          const std::function<std::string()>& choose_name,
                          const ContentWriter& write);

// What store_new_file does where the system cannot make unnamed files, with the same promises:
// the file is written and synced under a hidden temporary name, linked under the chosen name
// (a link, unlike a rename, never replaces a file) and the temporary name removed.
StoredFile store_through_temporary_name(const std::filesystem::path& folder,
                                        const std::function<std::string()>& choose_name,
                                        const ContentWriter& write);

// A ContentWriter that copies the file at `source` in pieces, never holding it whole.
ContentWriter copy_of(const std::filesystem::path& source);

// A ContentWriter that writes `content`, which must outlive the writer.
ContentWriter text_of(const std::string& content);

// Syncs a folder so that entries made or renamed in it are on disk; failures are ignored (the
// change itself already happened).
void sync_folder(const std::filesystem::path& folder);

}  // namespace submissions
