/*
 * Creates a uniquely named folder under the system temporary folder with mkdtemp, throwing if that
 * fails, and on destruction deletes it with all its contents, ignoring errors. sorted_entry_names
 * lists a folder's direct entries by file name in byte order.
 */
#include "support/temporary_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace test_support {

TemporaryFolder::TemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "classroom-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

std::vector<std::string> sorted_entry_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace test_support
