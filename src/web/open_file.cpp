#include "web/open_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace web {
namespace fs = std::filesystem;

OpenFile::~OpenFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

namespace {

std::optional<OpenedRegularFile> checked_regular(int descriptor) {
  if (descriptor < 0) return std::nullopt;
  OpenedRegularFile opened;
  opened.file = std::make_shared<const OpenFile>(descriptor);
  if (::fstat(descriptor, &opened.status) != 0 || !S_ISREG(opened.status.st_mode)) {
    return std::nullopt;
  }
  return opened;
}

// True when `file`, with every link resolved, lies inside `folder`. The slow portable check,
// for kernels without openat2.
bool lies_inside(const fs::path& folder, const fs::path& file) {
  std::error_code error;
  const fs::path real_folder = fs::canonical(folder, error);
  if (error) return false;
  const fs::path real_file = fs::canonical(file, error);
  if (error) return false;
  const auto folder_end = real_folder.end();
  const auto stops =
      std::mismatch(real_folder.begin(), folder_end, real_file.begin(), real_file.end());
  return stops.first == folder_end;
}

// The kernel resolves the whole path and refuses any step (a "..", an absolute or escaping
// link) that would leave the folder, in one call and without a window between check and open.
int open_beneath(int folder_descriptor, const std::string& relative) {
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(
      ::syscall(SYS_openat2, folder_descriptor, relative.c_str(), &how, sizeof how));
}

}  // namespace

std::optional<OpenedRegularFile> open_regular_file(const fs::path& file) {
  return checked_regular(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
}

std::optional<OpenedRegularFile> open_regular_file_beneath(const fs::path& folder,
                                                           const std::string& relative) {
  const int folder_descriptor = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_descriptor < 0) return std::nullopt;
  const int descriptor = open_beneath(folder_descriptor, relative);
  const int open_error = errno;
  ::close(folder_descriptor);
  // Kernels before 5.6, and some sandboxes, do not offer openat2.
  if (descriptor >= 0 || (open_error != ENOSYS && open_error != EPERM)) {
    return checked_regular(descriptor);
  }
  const fs::path file = folder / fs::u8path(relative);
  if (!lies_inside(folder, file)) return std::nullopt;
  return open_regular_file(file);
}

}  // namespace web
