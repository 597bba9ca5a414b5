#pragma once
// An in-process base folder for the teacher-site unit tests: a fresh temporary folder set as
// the base folder, with templates/ and a private "outside" folder beside it that no resolution
// may ever reach.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/folders.h"
#include "support/server_process.h"
#include "support/temporary_folder.h"

namespace teacher_apis_test {

namespace fs = std::filesystem;

class SiteFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_base_ = common::base_folder();
    common::set_base_folder(base());
    fs::create_directories(templates() / "teach");
    fs::create_directories(templates() / "teach2");
    fs::create_directories(outside());
    test_support::write_text_file(outside() / "secret.txt", "secret");
  }
  void TearDown() override { common::set_base_folder(previous_base_); }

  fs::path base() const { return folder_.path() / "home"; }
  fs::path templates() const { return base() / "templates"; }
  fs::path site(const std::string& teacher = "teach") const { return templates() / teacher; }
  fs::path outside() const { return folder_.path() / "outside"; }

  void write(const fs::path& file, const std::string& text = "x") const {
    test_support::write_text_file(file, text);
  }

 private:
  test_support::TemporaryFolder folder_;
  fs::path previous_base_;
};

}  // namespace teacher_apis_test
