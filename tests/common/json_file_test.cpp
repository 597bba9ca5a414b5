/*
 * Checks stored JSON text and the file helpers built on it. to_stored_text writes two-space
 * indented JSON, keeps insertion order and Chinese as is, and replaces invalid UTF-8.
 * write_file_atomically replaces a file whole and leaves no temporary file on success or failure.
 * read_json_file tells a missing file from bad JSON by exception type, and keep_damaged_copy
 * copies a file beside itself under a time-stamped name.
 */
#include "common/json_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>

#include "temporary_folder.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// Sorted names of a folder's entries, used to prove no temporary file remains.
std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(StoredText, KeepsChineseAndOrderWithTwoSpaceIndent) {
  common::Json value = common::Json::object();
  value["名字"] = "张三";
  value["list"] = {1, 2};
  value["empty"] = common::Json::object();
  EXPECT_EQ(common::to_stored_text(value),
            "{\n  \"名字\": \"张三\",\n  \"list\": [\n    1,\n    2\n  ],\n  \"empty\": {}\n}");
}

TEST(StoredText, ReplacesInvalidUtf8InsteadOfThrowing) {
  const common::Json value = std::string("a\xff");
  // The byte \xff is replaced by U+FFFD, whose UTF-8 form is EF BF BD.
  EXPECT_EQ(common::to_stored_text(value), "\"a\xef\xbf\xbd\"");
}

TEST(AtomicWrite, ReplacesContentAndLeavesNoTemporaryFile) {
  TemporaryFolder folder;
  const fs::path path = folder.path() / "accounts.json";
  common::write_file_atomically(path, "old");
  common::write_file_atomically(path, "new content");
  EXPECT_EQ(read_text(path), "new content");
  EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"accounts.json"});
}

TEST(AtomicWrite, MissingFolderThrowsAndCreatesNothing) {
  TemporaryFolder folder;
  const fs::path path = folder.path() / "missing" / "data.json";
  try {
    common::write_file_atomically(path, "x");
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
  }
  EXPECT_TRUE(folder_names(folder.path()).empty());
}

TEST(AtomicWrite, FailedRenameKeepsOldEntryAndRemovesTemporaryFile) {
  TemporaryFolder folder;
  const fs::path target = folder.path() / "target";
  // A folder standing at the target path makes the final replace fail; the folder and its contents
  // must survive and no temporary file may stay.
  fs::create_directory(target);
  std::ofstream(target / "inside.txt") << "kept";
  EXPECT_THROW(common::write_file_atomically(target, "x"), std::runtime_error);
  EXPECT_EQ(read_text(target / "inside.txt"), "kept");
  EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"target"});
}

TEST(JsonFile, RoundTripsThroughDisk) {
  TemporaryFolder folder;
  const fs::path path = folder.path() / "shared.json";
  const common::Json value = common::Json::parse(R"({"z": 1, "a": ["中文", null, true]})");
  common::write_json_file(path, value);
  EXPECT_EQ(read_text(path), common::to_stored_text(value));
  EXPECT_EQ(common::read_json_file(path), value);
  // A first key of z shows reading keeps file order rather than sorting keys.
  EXPECT_EQ(common::read_json_file(path).begin().key(), "z");
}

TEST(JsonFile, ReadErrorsAreDistinguished) {
  TemporaryFolder folder;
  EXPECT_THROW(common::read_json_file(folder.path() / "absent.json"), std::runtime_error);
  std::ofstream(folder.path() / "bad.json") << "{\"a\": ";
  EXPECT_THROW(common::read_json_file(folder.path() / "bad.json"), common::Json::parse_error);
}

TEST(DamagedCopy, KeepsContentAndTimeBesideTheFile) {
  TemporaryFolder folder;
  const fs::path path = folder.path() / "accounts.json";
  std::ofstream(path) << "{broken";
  // Moving the time 30 hours back lets the check show the copy keeps the original modification
  // time rather than getting the current one.
  const auto old_time = fs::last_write_time(path) - std::chrono::hours(30);
  fs::last_write_time(path, old_time);

  const fs::path copy = common::keep_damaged_copy(path);

  EXPECT_EQ(copy.parent_path(), folder.path());
  // The name is the original plus .corrupted. and a 14-digit stamp, and the original file stays in
  // place.
  EXPECT_TRUE(std::regex_match(copy.filename().string(),
                               std::regex(R"(accounts\.json\.corrupted\.\d{14})")))
      << copy;
  EXPECT_EQ(read_text(copy), "{broken");
  EXPECT_EQ(read_text(path), "{broken");
  EXPECT_EQ(fs::last_write_time(copy), old_time);
}

TEST(DamagedCopy, MissingFileThrows) {
  TemporaryFolder folder;
  EXPECT_THROW(common::keep_damaged_copy(folder.path() / "absent.json"), fs::filesystem_error);
}

}  // namespace
