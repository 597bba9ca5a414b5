#pragma once
// Reading and writing ZIP archives in tests, through libzip, including archives that a careful
// writer would never make (hostile names, names without the UTF-8 flag).

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace teacher_apis_test {

struct ZipEntry {
  std::string name;
  std::string content;
  zip_flags_t name_flags = ZIP_FL_ENC_GUESS;
};

// Writes an archive with the entries, in order (names ending in "/" become folder entries).
inline void write_zip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const ZipEntry& entry : entries) {
    if (!entry.name.empty() && entry.name.back() == '/') {
      ASSERT_GE(zip_dir_add(archive, entry.name.c_str(), entry.name_flags), 0)
          << zip_strerror(archive);
      continue;
    }
    zip_source_t* source =
        zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
    ASSERT_GE(zip_file_add(archive, entry.name.c_str(), source, entry.name_flags), 0)
        << zip_strerror(archive);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

// Every entry's raw name and content, in archive order; fails the test when it cannot be read.
inline std::vector<std::pair<std::string, std::string>> read_zip(
    const std::filesystem::path& file) {
  std::vector<std::pair<std::string, std::string>> entries;
  int error = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
  EXPECT_NE(archive, nullptr) << "zip_open error " << error;
  if (archive == nullptr) return entries;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    const auto position = static_cast<zip_uint64_t>(index);
    std::string name = zip_get_name(archive, position, ZIP_FL_ENC_RAW);
    zip_stat_t status;
    zip_stat_index(archive, position, 0, &status);
    std::string content(status.size, '\0');
    zip_file_t* reader = zip_fopen_index(archive, position, 0);
    if (reader != nullptr) {
      zip_fread(reader, content.data(), content.size());
      zip_fclose(reader);
    }
    entries.emplace_back(name, content);
  }
  zip_discard(archive);
  return entries;
}

// Clears the language-encoding (UTF-8) flag of every entry, in local and central headers,
// leaving the name bytes as they are.
inline void clear_utf8_flags(const std::filesystem::path& file) {
  std::string bytes;
  {
    std::ifstream stream(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  }
  const std::pair<std::string, std::size_t> headers[] = {{std::string("PK\x03\x04", 4), 6},
                                                         {std::string("PK\x01\x02", 4), 8}};
  for (const auto& [signature, flag_offset] : headers) {
    for (std::size_t at = bytes.find(signature); at != std::string::npos;
         at = bytes.find(signature, at + 4)) {
      bytes[at + flag_offset + 1] = static_cast<char>(bytes[at + flag_offset + 1] & ~0x08);
    }
  }
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream << bytes;
}

}  // namespace teacher_apis_test
