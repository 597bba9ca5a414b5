#pragma once
// The record files of one activity's data folder, as the directory lists them.

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace submissions {

// What identifies one version of a file: a record rewritten or replaced gets another identity
// (new inode, size or modification time).
struct FileIdentity {
  ino_t inode = 0;
  off_t size = 0;
  std::timespec modified{};
  bool operator==(const FileIdentity& other) const;
};

struct RecordFileEntry {
  std::string name;
  bool regular = false;  // a regular file (links followed); folders and others are not
  FileIdentity identity;
};

// Every entry of the folder whose name ends in ".json", in directory-listing order. An empty
// list when the folder does not exist; throws std::runtime_error when it cannot be read.
std::vector<RecordFileEntry> scan_record_files(const std::filesystem::path& data_folder);

// The whole content of a file. Throws std::runtime_error when it cannot be read.
std::string read_file_text(const std::filesystem::path& path);

}  // namespace submissions
