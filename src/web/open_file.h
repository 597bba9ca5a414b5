#pragma once
// A file opened and checked by the worker that answers a request, then read by the connection
// that sends it: the file is opened once, and what was checked is what gets sent.

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace web {

class OpenFile {
 public:
  explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  int descriptor() const { return descriptor_; }

 private:
  int descriptor_;
};

// A regular file opened for reading, with its status at the moment it was opened.
struct OpenedRegularFile {
  std::shared_ptr<const OpenFile> file;
  struct stat status {};
};

// Opens `file` for reading; nothing when it cannot be opened or is not a regular file.
std::optional<OpenedRegularFile> open_regular_file(const std::filesystem::path& file);

// Opens `relative` (already normalised: no "..", not absolute) below `folder` such that no
// component, symbolic links included, leaves the folder; nothing when it cannot be opened that
// way or is not a regular file.
std::optional<OpenedRegularFile> open_regular_file_beneath(const std::filesystem::path& folder,
                                                           const std::string& relative);

}  // namespace web
