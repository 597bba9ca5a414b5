#include "submissions/durable_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "common/crypto.h"

namespace submissions {

namespace fs = std::filesystem;

namespace {

std::runtime_error file_error(const std::string& action, const fs::path& path, int error_number) {
  return std::runtime_error("cannot " + action + " " + path.string() + ": " +
                            std::strerror(error_number));
}

// Owns one descriptor and closes it.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return descriptor_; }
  // Closes now and reports whether the close succeeded (a late write error shows here).
  bool close() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return ::close(descriptor) == 0;
  }

 private:
  int descriptor_;
};

void write_all(int descriptor, const char* data, std::size_t size, const fs::path& target) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t result = ::write(descriptor, data + written, size - written);
    if (result < 0) {
      if (errno == EINTR) continue;
      throw file_error("write", target, errno);
    }
    written += static_cast<std::size_t>(result);
  }
}

void copy_content(int from, int to, const fs::path& source, const fs::path& target) {
  std::vector<char> buffer(256 * 1024);
  while (true) {
    const ssize_t count = ::read(from, buffer.data(), buffer.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      throw file_error("read", source, errno);
    }
    if (count == 0) return;
    write_all(to, buffer.data(), static_cast<std::size_t>(count), target);
  }
}

// Copies into the fresh file `temporary`, syncs it and gives its size.
std::uintmax_t write_synced_copy(const fs::path& source, const fs::path& temporary,
                                 const fs::path& target) {
  Descriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (from.get() < 0) throw file_error("read", source, errno);
  Descriptor to(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (to.get() < 0) throw file_error("write", target, errno);
  copy_content(from.get(), to.get(), source, target);
  if (::fsync(to.get()) != 0) throw file_error("sync", target, errno);
  struct stat status {};
  if (::fstat(to.get(), &status) != 0) throw file_error("examine", target, errno);
  if (!to.close()) throw file_error("write", target, errno);
  return static_cast<std::uintmax_t>(status.st_size);
}

}  // namespace

void sync_folder(const fs::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

void make_folders_durably(const fs::path& folder) {
  std::vector<fs::path> missing;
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
    sync_folder(made->parent_path());
  }
}

std::uintmax_t copy_file_durably(const fs::path& source, const fs::path& target) {
  fs::path temporary = target;
  temporary += ".tmp." + common::random_hex(6);
  std::uintmax_t size = 0;
  try {
    size = write_synced_copy(source, temporary, target);
    if (::rename(temporary.c_str(), target.c_str()) != 0) throw file_error("store", target, errno);
  } catch (...) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw;
  }
  sync_folder(target.parent_path());
  return size;
}

}  // namespace submissions
