/*
 * Checks how app folders are located: find_resource_folder climbs upward to an ancestor holding
 * both statics and defaults, and the choose functions take their folders from environment
 * variables when these are set.
 */
#include "app/locations.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temporary_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(FindResourceFolder, SearchesUpwardForStaticsAndDefaults) {
  test_support::TemporaryFolder folder;
  const fs::path root = folder.path() / "repository";
  fs::create_directories(root / "statics");
  fs::create_directories(root / "defaults");
  fs::create_directories(root / "build" / "bin");
  // build has statics but no defaults, so a search starting at build/bin or build must go on past
  // it to root.
  fs::create_directories(root / "build" / "statics");  // only half of a resource folder

  EXPECT_EQ(app::find_resource_folder(root / "build" / "bin"), root);
  EXPECT_EQ(app::find_resource_folder(root / "build"), root);
  EXPECT_EQ(app::find_resource_folder(root), root);
  // A trailing separator must not change the result.
  EXPECT_EQ(app::find_resource_folder(root / "build" / "bin" / ""), root);
}

TEST(FindResourceFolder, NothingWhenNoFolderQualifies) {
  test_support::TemporaryFolder folder;
  fs::create_directories(folder.path() / "a" / "statics");
  EXPECT_FALSE(app::find_resource_folder(folder.path() / "a").has_value());
}

TEST(ChooseFolders, EnvironmentWins) {
  test_support::TemporaryFolder folder;
  setenv("CLASSROOM_HOME", folder.path().c_str(), 1);
  setenv("CLASSROOM_RESOURCES", (folder.path() / "resources").c_str(), 1);
  EXPECT_EQ(app::choose_base_folder(), folder.path());
  EXPECT_EQ(app::choose_resource_folder(), folder.path() / "resources");
  // These are unset afterwards so that later tests in the same process see no override.
  unsetenv("CLASSROOM_HOME");
  unsetenv("CLASSROOM_RESOURCES");
}

}  // namespace
