/*
 * Lists the ".json" entries of a data folder, along with enough metadata to tell whether a file
 * changed since it was last seen. Also reads whole files through a descriptor, using the size from
 * fstat as a hint. Failures become std::runtime_error carrying the path and the system's message.
 */
#include "submissions/record_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/descriptor.h"
#include "common/text.h"

namespace submissions {

namespace fs = std::filesystem;

namespace {

std::runtime_error read_error(const fs::path& path, int error_number) {
  return std::runtime_error("cannot read " + path.string() + ": " + std::strerror(error_number));
}

// Closes a directory stream at scope end.
struct DirectoryStream {
  // Null when opendir failed; the destructor then does nothing.
  DIR* stream;
  ~DirectoryStream() {
    if (stream != nullptr) ::closedir(stream);
  }
};

}  // namespace

bool FileIdentity::operator==(const FileIdentity& other) const {
  return inode == other.inode && size == other.size && modified.tv_sec == other.modified.tv_sec &&
         modified.tv_nsec == other.modified.tv_nsec;
}

std::vector<RecordFileEntry> scan_record_files(const fs::path& data_folder) {
  std::vector<RecordFileEntry> entries;
  DirectoryStream directory{::opendir(data_folder.c_str())};
  if (directory.stream == nullptr) {
    // A missing folder, or a path that is not a folder, is an empty activity rather than an error.
    if (errno == ENOENT || errno == ENOTDIR) return entries;
    throw read_error(data_folder, errno);
  }
  const int folder_descriptor = ::dirfd(directory.stream);
  while (true) {
    // readdir returns null both at the end and on failure, so errno is cleared first to tell the
    // two apart.
    errno = 0;
    const dirent* item = ::readdir(directory.stream);
    if (item == nullptr) {
      if (errno != 0) throw read_error(data_folder, errno);
      break;
    }
    const std::string_view name(item->d_name);
    if (!common::ends_with(name, ".json")) continue;
    RecordFileEntry entry;
    entry.name = std::string(name);
    struct stat status {};
    // fstatat follows links; an entry that vanished or cannot be examined keeps regular false and
    // a zero identity.
    if (::fstatat(folder_descriptor, item->d_name, &status, 0) == 0) {
      entry.regular = S_ISREG(status.st_mode);
      entry.identity = FileIdentity{status.st_ino, status.st_size, status.st_mtim};
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string read_file_text(const fs::path& path) {
  common::Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) throw read_error(path, errno);
  struct stat status {};
  // Only a positive size from a successful fstat is passed on as the size hint; otherwise the hint
  // is 0.
  const bool examined = ::fstat(file.get(), &status) == 0 && status.st_size > 0;
  std::string text;
  const int error_number = common::read_to_end(
      file.get(), text, examined ? static_cast<std::size_t>(status.st_size) : 0);
  if (error_number != 0) throw read_error(path, error_number);
  return text;
}

}  // namespace submissions
