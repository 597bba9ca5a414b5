/*
 * Reads and writes the JSON files the program stores. Writes go through write_file_atomically: the
 * text is written, synced and closed in a fresh temporary file beside the target, renamed over it,
 * and the folder is then synced, so a reader sees either the old file or the new one. Reads either
 * parse whatever the path names, or, in read_real_json_file, open once without following a link or
 * blocking, check for a regular file, and read it through read_to_end.
 */
#include "common/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/crypto.h"
#include "common/descriptor.h"
#include "common/time_stamps.h"

namespace common {
namespace {

std::runtime_error file_error(const std::string& action, const std::filesystem::path& path,
                              int error_number) {
  return std::runtime_error("cannot " + action + " " + path.string() + ": " +
                            std::strerror(error_number));
}

void write_all(int descriptor, const std::string& content, const std::filesystem::path& path) {
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t result = ::write(descriptor, content.data() + written, content.size() - written);
    if (result < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw file_error("write", path, errno);
    }
    written += static_cast<std::size_t>(result);
  }
}

// Writes and syncs the fresh file `temporary`; errors name `target`, the file the caller
// means to replace. The caller removes the temporary file when this throws.
void write_synced_file(const std::filesystem::path& temporary, const std::filesystem::path& target,
                       const std::string& content) {
  // O_EXCL makes the open fail rather than reuse a file already under the temporary name.
  const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    throw file_error("write", target, errno);
  }
  try {
    write_all(descriptor, content, target);
    if (::fsync(descriptor) != 0) {
      throw file_error("sync", target, errno);
    }
  } catch (...) {
    ::close(descriptor);
    // The descriptor is closed on every failure path before the error moves on to the caller,
    // which then removes the temporary file.
    throw;
  }
  // The result of close is checked too, since a failed write can surface only at close.
  if (::close(descriptor) != 0) {
    throw file_error("write", target, errno);
  }
}

// The rename is already done when this runs, so a failure here only weakens durability and
// is not reported.
void sync_folder(const std::filesystem::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor >= 0) {
    ::fsync(descriptor);
    ::close(descriptor);
  }
}

}  // namespace

std::string to_stored_text(const Json& value) {
  // Indent 2; ensure_ascii false keeps non-ASCII as UTF-8; replace turns invalid UTF-8 into U+FFFD
  // instead of throwing.
  return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

Json read_json_file(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    throw file_error("read", path, errno);
  }
  std::ostringstream text;
  text << stream.rdbuf();
  if (stream.bad()) {
    throw file_error("read", path, errno);
  }
  return Json::parse(text.str());
}

std::optional<Json> read_real_json_file(const std::filesystem::path& path) {
  // Not blocking: a pipe under the name must not hold the reader up until it is closed.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    // ELOOP is what O_NOFOLLOW gives when the last component is a symbolic link, so a link counts
    // as missing, like an absent file or a non-folder inside the path.
    if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) return std::nullopt;
    throw file_error("read", path, errno);
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) throw file_error("read", path, errno);
  // Directories, pipes and devices give nothing and are not read.
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  std::string text;
  // The fstat size only sizes the reservation; reading goes on to the real end even if the file
  // has grown.
  const int error_number = read_to_end(file.get(), text, static_cast<std::size_t>(status.st_size));
  if (error_number != 0) throw file_error("read", path, error_number);
  return Json::parse(text);
}

void write_file_atomically(const std::filesystem::path& path, const std::string& content) {
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::filesystem::path temporary = path;
  // Adds 12 random hex digits to the target's own name, so the temporary lies in the same folder
  // and the rename stays on one file system and replaces the target in one step.
  temporary += ".tmp." + random_hex(6);
  try {
    write_synced_file(temporary, path, content);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
      throw file_error("replace", path, errno);
    }
  } catch (...) {
    std::error_code ignored;
    // Removal errors are ignored, so that the original write or rename error is the one rethrown.
    std::filesystem::remove(temporary, ignored);
    throw;
  }
  sync_folder(folder);
}

void write_json_file(const std::filesystem::path& path, const Json& value) {
  write_file_atomically(path, to_stored_text(value));
}

std::filesystem::path keep_damaged_copy(const std::filesystem::path& path) {
  std::filesystem::path copy = path;
  copy += ".corrupted." + compact_stamp_now();
  // The stamp moves in one-second steps, so a second copy within the same second overwrites the
  // first.
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::last_write_time(copy, std::filesystem::last_write_time(path));
  return copy;
}

}  // namespace common
