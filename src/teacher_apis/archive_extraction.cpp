/*
 * Unpacks a ZIP archive with libzip below a target folder, keeping to limits on entry count and
 * unpacked bytes. extract_archive opens the archive, checks the counts and sizes declared in the
 * central directory, then walks the entries in order. Each entry name is reduced to safe
 * components and resolved below the target before anything is created. Folder entries become
 * directories; file entries stream through a buffer into a temporary file beside their
 * destination, which is renamed over it when complete. A running byte total passes from entry to
 * entry, so the limit covers the data actually unpacked as well as the declared sizes.
 */
#include "teacher_apis/archive_extraction.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "teacher_apis/archive_names.h"
#include "teacher_apis/site_paths.h"

namespace teacher_apis {

namespace fs = std::filesystem;

namespace {

// The archive is only read, so discarding it closes it without writing anything back.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryReader = std::unique_ptr<zip_file_t, EntryCloser>;

Archive open_archive(const fs::path& archive_path) {
  int open_error = 0;
  zip_t* archive = zip_open(archive_path.c_str(), ZIP_RDONLY, &open_error);
  if (archive == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, open_error);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw std::runtime_error(text);
  }
  return Archive(archive);
}

// Filled from the central directory, so both fields can differ from what the entry's data really
// holds.
struct EntryInfo {
  std::string name;    // UTF-8, as the format says
  std::uint64_t size;  // declared unpacked size
};

EntryInfo entry_info(zip_t* archive, zip_uint64_t index) {
  // Strict reading follows the format: UTF-8 only when the entry's flag says so, else CP437.
  const char* name = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
  zip_stat_t status;
  zip_stat_init(&status);
  if (name == nullptr || zip_stat_index(archive, index, 0, &status) != 0) {
    throw std::runtime_error(zip_strerror(archive));
  }
  // An entry whose size libzip cannot report counts as 0, so any data it later yields fails the
  // declared-size check in unpack_into.
  return {name, (status.valid & ZIP_STAT_SIZE) ? status.size : 0};
}

// Checks the limits that the central directory already tells, before anything is written.
void check_declared_limits(zip_t* archive, const ExtractionLimits& limits) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) throw std::runtime_error(zip_strerror(archive));
  // The count is known non-negative here, so the cast cannot wrap.
  if (static_cast<std::uint64_t>(count) > limits.max_entries) {
    throw std::runtime_error("the archive has " + std::to_string(count) +
                             " entries, more than the limit of " +
                             std::to_string(limits.max_entries));
  }
  std::uint64_t total = 0;
  // Sizes are summed in archive order and the check runs after each one, so the first entry that
  // pushes the total past the limit stops the walk.
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    total += entry_info(archive, index).size;
    if (total > limits.max_total_bytes) {
      throw std::runtime_error("the archive unpacks to more than " +
                               std::to_string(limits.max_total_bytes) + " bytes");
    }
  }
}

std::string joined(const std::vector<std::string>& components) {
  std::string text;
  for (const std::string& component : components) {
    if (!text.empty()) text += '/';
    text += component;
  }
  return text;
}

// Loops because write may take only part of the buffer, and retries when a signal interrupts it.
void write_all(int descriptor, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t step = ::write(descriptor, data, length);
    if (step < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::strerror(errno));
    }
    data += step;
    length -= static_cast<std::size_t>(step);
  }
}

// Copies the entry's data into the open file; gives the byte count. Stops at once when the
// entry yields more than it declares or the running total passes the limit.
std::uint64_t unpack_into(zip_t* archive, zip_uint64_t index, const EntryInfo& info, int descriptor,
                          std::uint64_t written_before, const ExtractionLimits& limits) {
  EntryReader reader(zip_fopen_index(archive, index, 0));
  if (!reader) throw std::runtime_error(zip_strerror(archive));
  std::vector<char> buffer(256 * 1024);
  std::uint64_t count = 0;
  while (true) {
    const zip_int64_t step = zip_fread(reader.get(), buffer.data(), buffer.size());
    if (step < 0) throw std::runtime_error(zip_file_strerror(reader.get()));
    if (step == 0) return count;
    count += static_cast<std::uint64_t>(step);
    // Both checks run before the chunk is written. With a limit of 2 GiB and 2 GiB minus 100 bytes
    // already written, a 256 KiB chunk throws and none of it reaches the file.
    if (count > info.size) {
      throw std::runtime_error("the entry " + info.name + " is larger than it declares");
    }
    if (written_before + count > limits.max_total_bytes) {
      throw std::runtime_error("the archive unpacks to more than " +
                               std::to_string(limits.max_total_bytes) + " bytes");
    }
    write_all(descriptor, buffer.data(), static_cast<std::size_t>(step));
  }
}

// Writes one file entry to a temporary file beside `destination`, then renames it over.
std::uint64_t write_entry_file(zip_t* archive, zip_uint64_t index, const EntryInfo& info,
                               const fs::path& destination, std::uint64_t written_before,
                               const ExtractionLimits& limits) {
  // The temporary file sits in the destination's own folder, so the final rename stays on one file
  // system.
  std::string pattern = (destination.parent_path() / ".extracting-XXXXXX").string();
  const int descriptor = ::mkstemp(pattern.data());
  if (descriptor < 0) throw std::runtime_error(destination.string() + ": " + std::strerror(errno));
  bool open = true;
  try {
    const std::uint64_t count =
        unpack_into(archive, index, info, descriptor, written_before, limits);
    ::fchmod(descriptor, 0644);
    // Cleared before close, so the handler never closes the descriptor a second time, even when
    // close itself fails.
    open = false;
    if (::close(descriptor) != 0) throw std::runtime_error(std::strerror(errno));
    fs::rename(pattern, destination);
    return count;
  } catch (...) {
    if (open) ::close(descriptor);
    ::unlink(pattern.c_str());
    throw;
  }
}

}  // namespace

void extract_archive(const fs::path& archive_path, const fs::path& target_folder,
                     const ExtractionLimits& limits) {
  Archive archive = open_archive(archive_path);
  check_declared_limits(archive.get(), limits);
  // Counted again after check_declared_limits has proved it non-negative and within max_entries.
  const auto count = static_cast<zip_uint64_t>(zip_get_num_entries(archive.get(), 0));
  std::uint64_t written = 0;
  for (zip_uint64_t index = 0; index < count; ++index) {
    const EntryInfo info = entry_info(archive.get(), index);
    const std::vector<std::string> components = safe_entry_components(info.name);
    // Names such as "..", "./" or "C:" leave no components and are skipped without an error.
    if (components.empty()) continue;
    std::optional<fs::path> destination = resolve_below(target_folder, joined(components));
    if (!destination) {
      throw std::runtime_error("the entry " + info.name + " leads outside the target folder");
    }
    // The folder check reads the raw name, after that name has been resolved safely.
    if (names_folder(info.name)) {
      fs::create_directories(*destination);
      continue;
    }
    // Parent folders are made here as well, because an archive need not list a folder entry before
    // the files inside it.
    fs::create_directories(destination->parent_path());
    // Each entry starts from the bytes already written, so the limit applies to the archive as a
    // whole.
    written += write_entry_file(archive.get(), index, info, *destination, written, limits);
  }
}

}  // namespace teacher_apis
