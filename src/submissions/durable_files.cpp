/*
 * Creates new files in a folder so that a name, once visible, only ever points at complete, synced
 * content. A ContentWriter fills the open file, which is fsynced and only then given a
 * caller-chosen name, retrying up to name_attempts names when one is taken. store_new_file first
 * tries an unnamed O_TMPFILE file linked through /proc and falls back to a hidden `.tmp.` file
 * hard-linked to the final name. Linking fails with EEXIST on a taken name, so an existing file is
 * never replaced. make_folders_durably and sync_folder fsync parent folders so that new folder
 * entries are recorded too.
 */
#include "submissions/durable_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "common/crypto.h"
#include "common/descriptor.h"

namespace submissions {

namespace fs = std::filesystem;

namespace {

// Two clients choosing the same random name twice in a row is already next to impossible.
constexpr int name_attempts = 8;

std::runtime_error file_error(const std::string& action, const fs::path& path, int error_number) {
  return std::runtime_error("cannot " + action + " " + path.string() + ": " +
                            std::strerror(error_number));
}

using common::Descriptor;

// Loops because write may store fewer bytes than asked; an interrupted call (EINTR) is retried,
// and any other failure throws with errno.
void write_all(int descriptor, const char* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t result = ::write(descriptor, data + written, size - written);
    if (result < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "write");
    }
    written += static_cast<std::size_t>(result);
  }
}

// Fills the open file, syncs it and gives its size on disk.
std::uintmax_t fill_and_sync(int descriptor, const ContentWriter& write, const fs::path& folder) {
  // Writer errors are rethrown naming the folder, since the file has no final name yet.
  try {
    write(descriptor);
  } catch (const std::exception& error) {
    throw std::runtime_error("cannot write in " + folder.string() + ": " + error.what());
  }
  if (::fsync(descriptor) != 0) throw file_error("sync", folder, errno);
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) throw file_error("examine", folder, errno);
  // The size is read with fstat after the sync rather than counted from the writer, so it is what
  // the file actually holds.
  return static_cast<std::uintmax_t>(status.st_size);
}

// The file is written under no name at all (O_TMPFILE) and linked once synced: one folder
// change per file. Gives nothing when the system cannot make or link unnamed files.
std::optional<StoredFile> store_unnamed_first(const fs::path& folder,
                                              const std::function<std::string()>& choose_name,
                                              const ContentWriter& write) {
  // With O_TMPFILE the folder path is opened and a nameless file is made inside it; EOPNOTSUPP,
  // EISDIR and EINVAL are taken to mean no support, and the caller then falls back to a temporary
  // name.
  Descriptor file(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (file.get() < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return std::nullopt;
    throw file_error("write in", folder, errno);
  }
  StoredFile stored;
  stored.size = fill_and_sync(file.get(), write, folder);
  // linkat with AT_SYMLINK_FOLLOW on /proc/self/fd/N gives the open nameless file a name; as its
  // content is already synced, the name appears only over complete data.
  const std::string own_path = "/proc/self/fd/" + std::to_string(file.get());
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    stored.name = choose_name();
    const fs::path target = folder / stored.name;
    if (::linkat(AT_FDCWD, own_path.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      // If closing fails after the link, the new name is removed again and the close error is
      // reported instead.
      if (file.close()) return stored;
      const int close_error = errno;
      ::unlink(target.c_str());
      throw file_error("write", target, close_error);
    }
    if (errno == ENOENT) return std::nullopt;  // no /proc to link through
    if (errno != EEXIST) throw file_error("store", target, errno);
  }
  // Reached when every attempt hit a taken name; the error names the last name tried.
  throw file_error("store", folder / stored.name, EEXIST);
}

}  // namespace

// Best effort: a folder that cannot be opened is skipped and the fsync result is ignored.
void sync_folder(const fs::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

void make_folders_durably(const fs::path& folder) {
  std::vector<fs::path> missing;
  // Walks upward collecting each missing level until an existing folder, the root or an empty
  // relative parent. For example, for a/b/c with only a existing, missing is [a/b/c, a/b], and the
  // folders are then made as a/b and then a/b/c.
  for (fs::path current = folder; !current.empty(); current = current.parent_path()) {
    std::error_code error;
    if (fs::is_directory(current, error)) break;
    missing.push_back(current);
    if (current == current.parent_path()) break;
  }
  for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
    std::error_code error;
    fs::create_directory(*made, error);
    // Another submission may have made it a moment ago; only a missing folder is a failure.
    if (error) {
      std::error_code examined;
      if (!fs::is_directory(*made, examined)) {
        throw fs::filesystem_error("cannot create directories", *made, error);
      }
    }
    // Each new folder's parent is synced so its entry is durable before the next level is made
    // beneath it.
    sync_folder(made->parent_path());
  }
}

StoredFile store_through_temporary_name(const fs::path& folder,
                                        const std::function<std::string()>& choose_name,
                                        const ContentWriter& write) {
  const fs::path temporary = folder / (".tmp." + common::random_hex(8));
  StoredFile stored;
  try {
    // O_EXCL makes a clash with another client's temporary name fail instead of two writers
    // sharing one file.
    Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.get() < 0) throw file_error("write in", folder, errno);
    stored.size = fill_and_sync(file.get(), write, folder);
    if (!file.close()) throw file_error("write in", folder, errno);
    bool linked = false;
    for (int attempt = 0; attempt < name_attempts && !linked; ++attempt) {
      stored.name = choose_name();
      const fs::path target = folder / stored.name;
      // link gives the synced file its final name without replacing an existing one; EEXIST means
      // the name is taken and another is chosen, while any other error stops at once.
      linked = ::link(temporary.c_str(), target.c_str()) == 0;
      if (!linked && errno != EEXIST) throw file_error("store", target, errno);
    }
    if (!linked) throw file_error("store", folder / stored.name, EEXIST);
  } catch (...) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw;
  }
  std::error_code ignored;
  fs::remove(temporary, ignored);
  return stored;
}

StoredFile store_new_file(const fs::path& folder, const std::function<std::string()>& choose_name,
                          const ContentWriter& write) {
  if (auto stored = store_unnamed_first(folder, choose_name, write)) return *stored;
  return store_through_temporary_name(folder, choose_name, write);
}

// The source is opened each time the writer runs, not when copy_of is called, and is copied in 256
// KiB reads until end of file, with interrupted reads retried.
ContentWriter copy_of(const fs::path& source) {
  return [source](int descriptor) {
    Descriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (from.get() < 0) throw file_error("read", source, errno);
    std::vector<char> buffer(256 * 1024);
    while (true) {
      const ssize_t count = ::read(from.get(), buffer.data(), buffer.size());
      if (count < 0) {
        if (errno == EINTR) continue;
        throw file_error("read", source, errno);
      }
      if (count == 0) return;
      write_all(descriptor, buffer.data(), static_cast<std::size_t>(count));
    }
  };
}

// The writer captures `content` by reference, so the string must outlive every call of the
// returned writer.
ContentWriter text_of(const std::string& content) {
  return [&content](int descriptor) { write_all(descriptor, content.data(), content.size()); };
}

}  // namespace submissions
