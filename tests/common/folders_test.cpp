/*
 * Checks that the base and resource folders return what was set, that resource paths join under
 * the resource folder, and that the executable folder matches the parent of /proc/self/exe.
 */
#include "common/folders.h"

#include <gtest/gtest.h>

namespace {

TEST(Folders, KeepTheValuesSetAtStartUp) {
  common::set_base_folder("/srv/classroom");
  common::set_resource_folder("/opt/classroom");
  EXPECT_EQ(common::base_folder(), "/srv/classroom");
  EXPECT_EQ(common::resource_folder(), "/opt/classroom");
  EXPECT_EQ(common::resource_path("statics/index.html"), "/opt/classroom/statics/index.html");
}

TEST(Folders, ExecutableFolderHoldsThisTest) {
  const std::filesystem::path folder = common::executable_folder();
  EXPECT_EQ(folder, std::filesystem::read_symlink("/proc/self/exe").parent_path());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

}  // namespace
