/*
 * Builds a ZIP archive from chosen paths with libzip. collect_entries turns the selection into a
 * flat list of regular files with their entry names. write_archive adds each file under a name
 * made unique against a set shared across the whole loop, and closing the archive writes it to
 * disk. An empty list instead writes a bare end-of-directory record by hand. Every failure
 * discards the open archive and throws the library's text.
 */
#include "teacher_apis/archive_packing.h"

#include <zip.h>

#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "teacher_apis/free_names.h"

namespace teacher_apis {

namespace fs = std::filesystem;

namespace {

struct ArchiveEntry {
  fs::path file;
  std::string name;  // "/" between components
};

// Joins the relative path's components with "/" whatever the platform separator is, e.g. a, b and
// c.txt give "a/b/c.txt".
std::string entry_name(const fs::path& relative) {
  std::string name;
  for (const auto& part : relative) {
    if (!name.empty()) name += '/';
    name += part.string();
  }
  return name;
}

// The files of a selection, in order, with their entry names.
std::vector<ArchiveEntry> collect_entries(const std::vector<fs::path>& selected) {
  std::vector<ArchiveEntry> entries;
  for (const fs::path& path : selected) {
    std::error_code error;
    // A selected symbolic link is neither a regular file nor a directory by its own status, so it
    // is skipped.
    const fs::file_status status = fs::symlink_status(path, error);
    if (fs::is_regular_file(status)) {
      entries.push_back({path, path.filename().string()});
      continue;
    }
    if (!fs::is_directory(status)) continue;
    const fs::path parent = path.parent_path();
    // Names are relative to the selected folder's parent, so selecting "site/a" stores
    // "a/b/c.txt". Without error_code this iterator throws on an unreadable folder, failing the
    // whole archive.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path)) {
      if (fs::is_regular_file(entry.symlink_status())) {
        entries.push_back({entry.path(), entry_name(entry.path().lexically_relative(parent))});
      }
    }
  }
  return entries;
}

// The name itself, or the first free numbered form of its last component.
std::string unique_entry_name(const std::string& name, std::set<std::string>& used) {
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash + 1);
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  // Each candidate is tried by inserting it into the shared set; the first insertion that succeeds
  // claims that name, with the folder part put back in front.
  return claim_free_name(last,
                         [&](const std::string& candidate) {
                           return used.insert(folder + candidate).second ? Claim::made
                                                                         : Claim::taken;
                         })
      .insert(0, folder);
}

std::string archive_error(zip_t* archive) { return zip_strerror(archive); }

// libzip leaves no file for an archive without entries; this is the archive format's complete
// empty archive: an end-of-central-directory record with every count and offset zero.
void write_empty_archive(const fs::path& archive_path) {
  static const char kEndOfCentralDirectory[22] = {'P', 'K', 5, 6};
  // Opening with trunc empties any file already at the path before the record is written.
  std::ofstream stream(archive_path, std::ios::binary | std::ios::trunc);
  stream.write(kEndOfCentralDirectory, sizeof kEndOfCentralDirectory);
  stream.close();
  if (!stream) throw std::runtime_error("cannot write " + archive_path.string());
}

}  // namespace

void write_archive(const fs::path& archive_path, const std::vector<fs::path>& selected) {
  const std::vector<ArchiveEntry> entries = collect_entries(selected);
  if (entries.empty()) return write_empty_archive(archive_path);

  int open_error = 0;
  // ZIP_TRUNCATE discards any content already at the path.
  zip_t* archive = zip_open(archive_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &open_error);
  if (archive == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, open_error);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw std::runtime_error(text);
  }
  std::set<std::string> used;
  for (const ArchiveEntry& entry : entries) {
    zip_source_t* source = zip_source_file(archive, entry.file.c_str(), 0, -1);
    if (source == nullptr) {
      std::string text = archive_error(archive);
      zip_discard(archive);
      throw std::runtime_error(text);
    }
    const std::string name = unique_entry_name(entry.name, used);
    // ZIP_FL_ENC_GUESS lets libzip decide from the bytes whether the name is marked as UTF-8.
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_GUESS);
    if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                              ZIP_CM_DEFLATE, 0) != 0) {
      std::string text = archive_error(archive);
      // The source is freed only when adding failed; once an entry is added, the archive owns its
      // source.
      if (index < 0) zip_source_free(source);
      zip_discard(archive);
      throw std::runtime_error(text);
    }
  }
  // zip_close reads the source files and writes the archive; on failure the archive is still open,
  // so it is discarded.
  if (zip_close(archive) != 0) {
    std::string text = archive_error(archive);
    zip_discard(archive);
    throw std::runtime_error(text);
  }
}

}  // namespace teacher_apis
