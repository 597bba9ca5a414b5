/*
 * Checks how common::setting and setting_number resolve a name: a non-empty environment variable
 * first, then settings.json in the base folder, which is read once and kept until reload_settings.
 * The fixture points the base folder at a fresh temporary folder, and write_settings replaces the
 * file and reloads it in one step. TearDown clears the test variables and reloads so no cached
 * file carries into other tests.
 */
#include "common/settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/folders.h"
#include "temporary_folder.h"

namespace {

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    common::set_base_folder(folder_.path());
    common::reload_settings();
  }
  void TearDown() override {
    for (const char* name : {"CLASSROOM_TEST_TEXT", "CLASSROOM_TEST_NUMBER"}) {
      ::unsetenv(name);
    }
    common::reload_settings();
  }

  void write_settings(const std::string& text) {
    // The stream is a temporary, so the file is closed and complete before reload_settings reads
    // it.
    std::ofstream(folder_.path() / "settings.json") << text;
    common::reload_settings();
  }

  TemporaryFolder folder_;
};

TEST_F(Settings, MissingFileMeansNoSettings) {
  EXPECT_EQ(common::setting("CLASSROOM_TEST_TEXT"), std::nullopt);
  EXPECT_EQ(common::setting_number("CLASSROOM_TEST_NUMBER", 7), 7);
}

TEST_F(Settings, EnvironmentWinsOverFile) {
  write_settings(R"({"CLASSROOM_TEST_TEXT": "from file"})");
  EXPECT_EQ(common::setting("CLASSROOM_TEST_TEXT"), "from file");
  ::setenv("CLASSROOM_TEST_TEXT", "from environment", 1);
  EXPECT_EQ(common::setting("CLASSROOM_TEST_TEXT"), "from environment");
  ::setenv("CLASSROOM_TEST_TEXT", "", 1);
  // An empty environment value counts as unset, so the file value shows again.
  EXPECT_EQ(common::setting("CLASSROOM_TEST_TEXT"), "from file");
}

TEST_F(Settings, FileValuesThatAreNotTextGiveTheirJson) {
  // Non-string values come back as compact JSON text, and null as no value at all.
  write_settings(R"({"A": 5, "B": true, "C": {"k": [1, "中"]}, "D": null, "E": "文字"})");
  const struct {
    std::string name;
    std::optional<std::string> value;
  } cases[] = {
      {"A", "5"}, {"B", "true"}, {"C", R"({"k":[1,"中"]})"}, {"D", std::nullopt}, {"E", "文字"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(common::setting(test.name), test.value) << test.name;
  }
}

TEST_F(Settings, FileIsCachedUntilReloaded) {
  write_settings(R"({"CLASSROOM_TEST_TEXT": "first"})");
  EXPECT_EQ(common::setting("CLASSROOM_TEST_TEXT"), "first");
  std::ofstream(folder_.path() / "settings.json") << R"({"CLASSROOM_TEST_TEXT": "second"})";
  // Rewriting the file without reloading must not change the answer.
  EXPECT_EQ(common::setting("CLASSROOM_TEST_TEXT"), "first");
  common::reload_settings();
  EXPECT_EQ(common::setting("CLASSROOM_TEST_TEXT"), "second");
}

TEST_F(Settings, UnusableFilesAreIgnored) {
  // Malformed JSON, a top-level array, an empty file or a top-level string each leave no settings
  // instead of failing.
  for (const char* text : {"{broken", "[1, 2]", "", "\"text\""}) {
    write_settings(text);
    EXPECT_EQ(common::setting("CLASSROOM_TEST_TEXT"), std::nullopt) << text;
  }
}

TEST_F(Settings, NumbersParseOrFallBack) {
  const struct {
    std::string text;
    long long expected;
  } cases[] = {
      {"120000", 120000}, {" 42 ", 42}, {"-3", -3}, {"12abc", 9}, {"", 9}, {"1.5", 9}, {"x", 9},
  };
  for (const auto& test : cases) {
    ::setenv("CLASSROOM_TEST_NUMBER", test.text.c_str(), 1);
    EXPECT_EQ(common::setting_number("CLASSROOM_TEST_NUMBER", 9), test.expected) << test.text;
  }
  // A JSON number in the file is read too once the variable is unset.
  write_settings(R"({"CLASSROOM_TEST_NUMBER": 250000})");
  ::unsetenv("CLASSROOM_TEST_NUMBER");
  EXPECT_EQ(common::setting_number("CLASSROOM_TEST_NUMBER", 9), 250000);
}

}  // namespace
