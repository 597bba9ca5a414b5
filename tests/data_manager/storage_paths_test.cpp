/*
 * Checks the storage layout helpers against the fixture's folder. ensure_directories builds a
 * fixed folder tree and can be called again when that tree already exists. The path builders only
 * compose paths under data/ and templates/ and create nothing on disk. Teacher names that cannot
 * serve as a single folder name are refused with std::invalid_argument.
 */
#include "data_manager/storage_paths.h"

#include <stdexcept>

#include "data_test_fixture.h"

namespace data_manager_test {
namespace {

using StoragePathsTest = DataTest;

TEST_F(StoragePathsTest, EnsureDirectoriesMakesTheLayoutAndToleratesExistingFolders) {
  data_manager::ensure_directories();
  // The second call runs when every folder already exists, so it proves that existing folders are
  // not treated as an error.
  data_manager::ensure_directories();
  for (const char* folder :
       {"data", "data/shared", "uploads/template_attachments", "templates", "templates/teach"}) {
    EXPECT_TRUE(fs::is_directory(path(folder))) << folder;
  }
}

TEST_F(StoragePathsTest, PathsFollowTheLayoutWithoutTouchingTheDisk) {
  EXPECT_EQ(data_manager::get_teacher_data_dir("alice"), path("data/teacher_alice"));
  EXPECT_EQ(data_manager::get_teacher_data_file("alice", "assignments"),
            path("data/teacher_alice/assignments.json"));
  EXPECT_EQ(data_manager::get_shared_data_file("page_templates"),
            path("data/shared/page_templates.json"));
  EXPECT_EQ(data_manager::accounts_file(), path("data/accounts.json"));
  // None of the path builders above created anything, so the data folder is still absent.
  EXPECT_FALSE(fs::exists(path("data")));
}

TEST_F(StoragePathsTest, TeacherDataFolderNeverLeavesTheDataFolder) {
  // Each name has a slash, a backslash, a line break or a leading slash, any of which would split
  // the folder name or leave data/.
  for (const char* name : {"a/b", "../../etc", "a\\b", "x\ny", "/abs"}) {
    EXPECT_THROW(data_manager::get_teacher_data_dir(name), std::invalid_argument) << name;
  }
  // "teacher_.." is still one ordinary name inside data/.
  EXPECT_EQ(data_manager::get_teacher_data_dir(".."), path("data/teacher_.."));
}

TEST_F(StoragePathsTest, TeacherUserNamesMustServeAsOneFolderName) {
  struct Case {
    std::string name;
    bool valid;
  };
  // "..." is valid while "." and ".." are not. The NUL case is built with an explicit length of 3
  // so that the string is not cut off at the NUL.
  const Case cases[] = {
      {"alice", true},  {"张老师", true}, {"a.b-c_d", true},
      {"...", true},    {"", false},      {".", false},
      {"..", false},    {"a/b", false},   {"a\\b", false},
      {"a:b", false},   {"a*b", false},   {"a?b", false},
      {"a\"b", false},  {"a<b", false},   {"a>b", false},
      {"a|b", false},   {"a\tb", false},  {std::string("a\0b", 3), false},
      {"a\x7f", false},
  };
  for (const auto& test_case : cases) {
    EXPECT_EQ(data_manager::is_valid_teacher_username(test_case.name), test_case.valid)
        << test_case.name;
  }
  // teacher_site_folder applies the same name check before it builds templates/<name>.
  EXPECT_THROW(data_manager::teacher_site_folder("a/b"), std::invalid_argument);
  EXPECT_EQ(data_manager::teacher_site_folder("alice"), path("templates/alice"));
}

}  // namespace
}  // namespace data_manager_test
