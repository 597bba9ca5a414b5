#include "web/open_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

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

// The served folders are few and long-lived (the front end's files, the base folder's templates,
// data and uploads): each is opened once a second rather than for every file sent, which saves
// two system calls per request. A folder replaced meanwhile is picked up within that second.
class FolderDescriptors {
 public:
  std::shared_ptr<const OpenFile> folder(const fs::path& path) {
    const auto now = std::chrono::steady_clock::now();
    const std::string key = path.native();
    {
      std::lock_guard lock(mutex_);
      auto kept = kept_.find(key);
      if (kept != kept_.end() && now - kept->second.opened < kept_for) return kept->second.folder;
    }
    const int descriptor = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::lock_guard lock(mutex_);
    if (descriptor < 0) {
      kept_.erase(key);
      return nullptr;
    }
    auto opened = std::make_shared<const OpenFile>(descriptor);
    // Only a handful of folders are ever served; a flood of others must not pile up.
    if (kept_.size() >= kept_limit) kept_.clear();
    kept_[key] = Kept{opened, now};
    return opened;
  }

 private:
  static constexpr std::chrono::seconds kept_for{1};
  static constexpr std::size_t kept_limit = 64;

  struct Kept {
    std::shared_ptr<const OpenFile> folder;
    std::chrono::steady_clock::time_point opened;
  };

  std::mutex mutex_;
  std::unordered_map<std::string, Kept> kept_;
};

FolderDescriptors& folder_descriptors() {
  static FolderDescriptors descriptors;
  return descriptors;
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
  const std::shared_ptr<const OpenFile> kept_folder = folder_descriptors().folder(folder);
  if (!kept_folder) return std::nullopt;
  const int descriptor = open_beneath(kept_folder->descriptor(), relative);
  const int open_error = errno;
  // Kernels before 5.6, and some sandboxes, do not offer openat2.
  if (descriptor >= 0 || (open_error != ENOSYS && open_error != EPERM)) {
    return checked_regular(descriptor);
  }
  const fs::path file = folder / fs::u8path(relative);
  if (!lies_inside(folder, file)) return std::nullopt;
  return open_regular_file(file);
}

}  // namespace web
