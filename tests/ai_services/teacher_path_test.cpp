// Confining a path to one teacher's site folder.

#include "ai_services/teacher_path.h"

#include <gtest/gtest.h>

#include "common/folders.h"
#include "support/temporary_folder.h"

namespace ai_services {
namespace {

namespace fs = std::filesystem;

class TeacherPathTest : public ::testing::Test {
 protected:
  // The base folder points at a temporary folder holding the "teach" and "teach2" sites. site_ is
  // canonical so it compares equal to the resolved paths the function returns.
  void SetUp() override {
    common::set_base_folder(folder_.path());
    fs::create_directories(folder_.path() / "templates" / "teach" / "unit1");
    fs::create_directories(folder_.path() / "templates" / "teach2");
    site_ = fs::canonical(folder_.path() / "templates" / "teach");
  }
  test_support::TemporaryFolder folder_;
  fs::path site_;
};

TEST_F(TeacherPathTest, PathsInsideTheSite) {
  // The empty path and "." give the site itself. A trailing separator is dropped, and "\" also
  // separates. Parts that do not exist are allowed. ".." is resolved within the site, so
  // "a/b/../../c" ends at c.
  const std::vector<std::pair<std::string, fs::path>> cases = {
      {"", site_},
      {".", site_},
      {"unit1", site_ / "unit1"},
      {"unit1/", site_ / "unit1"},
      {"unit1\\lesson", site_ / "unit1" / "lesson"},
      {"new/deeper/x.html", site_ / "new" / "deeper" / "x.html"},
      {"unit1/../unit2", site_ / "unit2"},
      {"a/b/../../c", site_ / "c"},
  };
  for (const auto& [sub_path, expected] : cases) {
    const auto result = safe_join_teacher_path("teach", sub_path);
    ASSERT_TRUE(result.has_value()) << sub_path;
    EXPECT_EQ(*result, expected) << sub_path;
  }
}

TEST_F(TeacherPathTest, InvalidTeachersAndEscapingPaths) {
  // Refused cases include paths that climb out or are absolute, with either separator. Teacher
  // names that are empty, "." or "..", or contain a separator are refused, and so is a sub-path
  // with an embedded NUL character.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"teach", "../teach2/x"}, {"teach", ".."},         {"teach", "..\\teach2"},
      {"teach", "/etc/passwd"}, {"teach", "unit1/../../"}, {"..", ""},
      {".", "teach"},           {"", "teach"},           {"a/b", ""},
      {"a\\b", ""},             {"teach", std::string("x\0y", 3)},
  };
  for (const auto& [teacher, sub_path] : cases) {
    EXPECT_FALSE(safe_join_teacher_path(teacher, sub_path).has_value())
        << teacher << " / " << sub_path;
  }
}

TEST_F(TeacherPathTest, SymbolicLinkOutOfTheSiteIsOutside) {
  // The link lives inside the site but points to the other teacher's folder. The result counts as
  // outside, so links are resolved before the containment check.
  fs::create_directory_symlink(folder_.path() / "templates" / "teach2", site_ / "link");
  EXPECT_FALSE(safe_join_teacher_path("teach", "link/x").has_value());
}

}  // namespace
}  // namespace ai_services
