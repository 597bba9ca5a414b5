/*
 * Base fixture for the data manager tests. SetUp sets environment values, creates a unique
 * temporary folder, makes it the base folder and reloads settings, enables and empties the log
 * queue, then clears caches and registries; TearDown stops workers, restores worker intervals and
 * the exit handler, clears state again and removes the folder. Drained log pieces accumulate in
 * logs_, so logged() sees everything since SetUp unless a test clears logs_.
 */
#pragma once
// A fresh temporary base folder per test, cheap password hashing, empty caches and registries,
// and the log lines written during the test.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/folders.h"
#include "common/json_file.h"
#include "common/logging.h"
#include "common/settings.h"
#include "data_manager/code_registries.h"
#include "data_manager/data_system.h"
#include "data_manager/shared_data.h"
#include "data_manager/teacher_data_cache.h"

namespace data_manager_test {

namespace fs = std::filesystem;

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings are reloaded further down, after these environment values are in place.
    setenv("PASSWORD_HASH_ITERATIONS", "1000", 1);
    setenv("DEFAULT_TEACHER_PASSWORD", "246810", 1);
    std::string pattern = (fs::temp_directory_path() / "data_manager_test_XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, which is why the
    // pattern is a writable buffer that is only then copied into base_.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    common::set_base_folder(base_);
    common::reload_settings();
    common::enable_log_queue();
    // Draining discards anything queued before the test, so logs() starts empty.
    common::drain_log_queue();
    reset_state();
  }

  void TearDown() override {
    // Workers are stopped first so they are not running while state is cleared and the folder
    // removed.
    data_manager::stop_background_workers();
    data_manager::set_worker_intervals({});
    data_manager::set_fatal_exit_handler(nullptr);
    reset_state();
    // The error_code overload keeps a removal failure from throwing during TearDown.
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }

  static void reset_state() {
    data_manager::clear_teacher_data_cache();
    data_manager::clear_shared_data_cache();
    data_manager::clear_code_registries();
  }

  // Everything logged since the test began.
  const std::string& logs() {
    // Draining empties the queue, so pieces are appended to logs_ to keep them for later calls.
    for (const std::string& piece : common::drain_log_queue()) {
      logs_ += piece;
    }
    return logs_;
  }

  bool logged(const std::string& text) { return logs().find(text) != std::string::npos; }

  fs::path path(const std::string& relative) const { return base_ / relative; }

  static std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  static void write_text(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  // Files in the folder whose name begins with the prefix.
  static std::vector<fs::path> files_starting_with(const fs::path& folder,
                                                   const std::string& prefix) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
      // rfind starting at position 0 can only match at the beginning, making this a prefix test.
      if (entry.path().filename().string().rfind(prefix, 0) == 0) {
        found.push_back(entry.path());
      }
    }
    return found;
  }

  fs::path base_;
  std::string logs_;
};

}  // namespace data_manager_test
