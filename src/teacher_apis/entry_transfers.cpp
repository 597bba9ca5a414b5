/*
 * Puts files and folders into a destination folder without ever overwriting. Each destination name
 * is claimed through claim_free_name with one atomic step (exclusive open, mkdir or no-replace
 * rename), so a taken name just passes on to the next numbered candidate. Copying uses raw
 * descriptors, and sources are opened with O_NOFOLLOW so a final symbolic link is never read
 * through. A folder copy snapshots the source tree, claims only the top folder name, and creates
 * the contents parents first. It then restores folder modes and times deepest first, so a
 * restrictive parent mode cannot block work below it and later writes do not change restored
 * times.
 */
#include "teacher_apis/entry_transfers.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

#include "common/descriptor.h"
#include "teacher_apis/free_names.h"

namespace teacher_apis {

namespace fs = std::filesystem;

namespace {

// errno is read when this is built, so it must be called right after the failing call, before
// anything else can change errno.
std::system_error system_failure(const std::string& what) {
  return std::system_error(errno, std::generic_category(), what);
}

using common::Descriptor;

Descriptor open_for_reading(const fs::path& file) {
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link.
  Descriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (descriptor.get() < 0) throw system_failure(file.string());
  return descriptor;
}

// Creates the file only when nothing of that name exists; nothing when the name is taken.
std::optional<Descriptor> create_exclusively(const fs::path& file) {
  const int value =
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (value >= 0) return std::optional<Descriptor>(std::in_place, value);
  // With O_CREAT|O_EXCL, any existing entry at the name gives EEXIST, a dangling link included, so
  // all of these count as taken. Every other error throws.
  if (errno == EEXIST) return std::nullopt;
  throw system_failure(file.string());
}

void copy_contents(int from, int to, const fs::path& destination) {
  std::vector<char> buffer(256 * 1024);
  while (true) {
    const ssize_t count = ::read(from, buffer.data(), buffer.size());
    // A read of 0 bytes is end of file. A read interrupted by a signal is retried.
    if (count == 0) return;
    if (count < 0) {
      if (errno == EINTR) continue;
      throw system_failure("read");
    }
    ssize_t written = 0;
    // write may take only part of the chunk, so the loop continues until all count bytes are
    // written.
    while (written < count) {
      const ssize_t step =
          ::write(to, buffer.data() + written, static_cast<size_t>(count - written));
      if (step < 0) {
        if (errno == EINTR) continue;
        throw system_failure(destination.string());
      }
      written += step;
    }
  }
}

// Permission bits and times of `from` given to the open `to`.
void copy_attributes(int from, int to) {
  struct stat status {};
  // Only a failing fstat throws. The mode and time changes below are applied without checking
  // their results.
  if (::fstat(from, &status) != 0) throw system_failure("fstat");
  ::fchmod(to, status.st_mode & 07777);
  // Access time first and modification time second, the order futimens expects.
  const struct timespec times[2] = {status.st_atim, status.st_mtim};
  ::futimens(to, times);
}

// Copies one regular file to a new name claimed exclusively; Claim::taken when it exists.
Claim copy_file_exclusively(const fs::path& source, const fs::path& destination) {
  Descriptor input = open_for_reading(source);
  std::optional<Descriptor> output = create_exclusively(destination);
  // The source is opened before the claim, so a missing source or a link source throws before any
  // destination file exists.
  if (!output) return Claim::taken;
  try {
    copy_contents(input.get(), output->get(), destination);
    copy_attributes(input.get(), output->get());
  } catch (...) {
    std::error_code ignored;
    fs::remove(destination, ignored);
    throw;
  }
  return Claim::made;
}

Claim make_folder_exclusively(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0755) == 0) return Claim::made;
  // An existing entry of any kind, a file included, makes the folder name taken.
  if (errno == EEXIST) return Claim::taken;
  throw system_failure(folder.string());
}

void copy_folder_attributes(const fs::path& source, const fs::path& destination) {
  struct stat status {};
  // A source that cannot be examined leaves the destination with the mode and times it was created
  // with.
  if (::stat(source.c_str(), &status) != 0) return;
  ::chmod(destination.c_str(), status.st_mode & 07777);
  const struct timespec times[2] = {status.st_atim, status.st_mtim};
  ::utimensat(AT_FDCWD, destination.c_str(), times, 0);
}

struct TreeItem {
  fs::path relative;
  bool folder;
};

// Every real folder and regular file below `folder`, parents before children; links and
// special files are left out. Taken before anything is written.
std::vector<TreeItem> snapshot_tree(const fs::path& folder) {
  std::vector<TreeItem> items;
  // By default the iterator does not descend through directory links and yields each folder before
  // its contents. An unreadable folder throws.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const fs::file_status status = entry.symlink_status();
    if (fs::is_directory(status) || fs::is_regular_file(status)) {
      // Stored relative to the source. For example, source /s/a and entry /s/a/b/c.txt give
      // b/c.txt.
      items.push_back({entry.path().lexically_relative(folder), fs::is_directory(status)});
    }
  }
  return items;
}

std::string copy_folder_into(const fs::path& source, const fs::path& folder) {
  const std::vector<TreeItem> items = snapshot_tree(source);
  // The snapshot is taken before the claim, so copying a folder into itself never lists the new
  // copy. Only the top folder goes through the free-name rule.
  const std::string name = claim_free_name(
      source.filename().string(),
      [&](const std::string& candidate) { return make_folder_exclusively(folder / candidate); });
  const fs::path destination = folder / name;
  for (const TreeItem& item : items) {
    const fs::path target = destination / item.relative;
    if (item.folder) {
      fs::create_directory(target);
    } else if (copy_file_exclusively(source / item.relative, target) == Claim::taken) {
      // Inside a freshly claimed folder, a taken file name stops the copy with EEXIST, and the
      // partial tree stays.
      throw std::system_error(EEXIST, std::generic_category(), target.string());
    }
  }
  // Reverse snapshot order visits children before parents.
  for (auto item = items.rbegin(); item != items.rend(); ++item) {
    if (item->folder) copy_folder_attributes(source / item->relative, destination / item->relative);
  }
  copy_folder_attributes(source, destination);
  return name;
}

}  // namespace

bool rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  // ENOTEMPTY, which appears when the target is a non-empty folder, is also treated as a taken
  // name.
  if (errno == EEXIST || errno == ENOTEMPTY) return false;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without the no-replace rename: test, then rename.
    std::error_code error;
    if (fs::exists(fs::symlink_status(to, error))) return false;
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
  }
  // Any other errno throws, EXDEV among them, and so does a failing plain rename.
  throw system_failure(from.string());
}

std::string store_new_file(const fs::path& source_file, const fs::path& folder,
                           std::string_view name) {
  return claim_free_name(name, [&](const std::string& candidate) {
    const fs::path destination = folder / candidate;
    // The source is reopened for each candidate. The new file gets mode 0644 under the process
    // umask, and its times are not copied from the source.
    Descriptor input = open_for_reading(source_file);
    std::optional<Descriptor> output = create_exclusively(destination);
    if (!output) return Claim::taken;
    try {
      copy_contents(input.get(), output->get(), destination);
    } catch (...) {
      std::error_code ignored;
      fs::remove(destination, ignored);
      throw;
    }
    return Claim::made;
  });
}

std::string move_into(const fs::path& source, const fs::path& folder) {
  try {
    return claim_free_name(source.filename().string(), [&](const std::string& candidate) {
      return rename_no_replace(source, folder / candidate) ? Claim::made : Claim::taken;
    });
  } catch (const std::system_error& error) {
    // Only a cross-device failure falls back to copying. Every other error propagates.
    if (error.code() != std::errc::cross_device_link) throw;
  }
  const std::string name = copy_into(source, folder);
  // The source is removed only after the copy has fully succeeded. If the copy throws, the source
  // stays where it was.
  fs::remove_all(source);
  return name;
}

std::string copy_into(const fs::path& source, const fs::path& folder) {
  // symlink_status means a link given as source is neither a folder nor a regular file, so it is
  // refused with EINVAL.
  const fs::file_status status = fs::symlink_status(source);
  if (fs::is_directory(status)) return copy_folder_into(source, folder);
  if (!fs::is_regular_file(status)) {
    throw std::system_error(EINVAL, std::generic_category(), source.string());
  }
  return claim_free_name(source.filename().string(), [&](const std::string& candidate) {
    return copy_file_exclusively(source, folder / candidate);
  });
}

}  // namespace teacher_apis
