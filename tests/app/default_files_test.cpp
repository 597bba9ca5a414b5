/*
 * Tests that app::restore_defaults copies a delivered defaults tree into a base folder without
 * destroying what is already there. Each test starts from the fresh tree built in SetUp and calls
 * restore_defaults(defaults, base) once, or repeatedly on the same base. Only the "teach" site of
 * the delivered templates is copied, and a logs folder is always made. Existing files are never
 * overwritten, except the shared page-template file when it holds no usable content, which
 * is_shared_file_replaceable decides.
 */
#include "app/default_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/server_process.h"
#include "support/temporary_folder.h"

namespace fs = std::filesystem;
using test_support::read_text_file;
using test_support::write_text_file;

namespace {

// The delivered shared file is compared byte for byte, so whitespace and layout count.
constexpr const char* kDelivered = "[\n  {\n    \"id\": \"delivered\"\n  }\n]";

class RestoreDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    // The defaults tree holds a "templates/other" site that must not be copied, and an empty
    // uploads folder that must be.
    write_text_file(defaults() / "data" / "shared" / "page_templates.json", kDelivered);
    write_text_file(defaults() / "data" / "accounts.json", "{\"teachers\": []}");
    write_text_file(defaults() / "data" / "logo.png", "PNG");
    write_text_file(defaults() / "templates" / "teach" / "示例" / "index.html", "<p>示例</p>");
    write_text_file(defaults() / "templates" / "other" / "index.html", "not restored");
    fs::create_directories(defaults() / "uploads" / "empty");
  }

  fs::path defaults() const { return folder_.path() / "defaults"; }
  fs::path base() const { return folder_.path() / "base"; }
  fs::path shared_file() const { return base() / "data" / "shared" / "page_templates.json"; }

 private:
  test_support::TemporaryFolder folder_;
};

TEST_F(RestoreDefaults, FillsAnEmptyBaseFolder) {
  app::restore_defaults(defaults(), base());
  EXPECT_EQ(read_text_file(shared_file()), kDelivered);
  EXPECT_EQ(read_text_file(base() / "data" / "logo.png"), "PNG");
  EXPECT_EQ(read_text_file(base() / "templates" / "teach" / "示例" / "index.html"), "<p>示例</p>");
  EXPECT_TRUE(fs::is_directory(base() / "uploads" / "empty"));
  EXPECT_TRUE(fs::is_directory(base() / "logs"));  // made even without a delivered source
  EXPECT_FALSE(fs::exists(base() / "templates" / "other"));
}

// The shared file is replaced when it is empty, all whitespace, an empty array or object, or not
// parsable JSON, including cut-off JSON. Any other valid JSON is kept, even a bare number or
// string. Each iteration rewrites the file first, so earlier runs do not affect the next case.
TEST_F(RestoreDefaults, ReplacesOnlyWorthlessSharedFiles) {
  struct Case {
    const char* existing;
    bool replaced;
  };
  const Case cases[] = {
      {"", true},
      {"  \n\t ", true},
      {"[]", true},
      {" { } ", true},
      {"[{\"id\": ", true},
      {"not json", true},
      {"[{\"id\": \"mine\"}]", false},
      {"{\"mine\": 1}", false},
      {"0", false},
      {"\"text\"", false},
  };
  for (const auto& test : cases) {
    write_text_file(shared_file(), test.existing);
    app::restore_defaults(defaults(), base());
    const std::string after = read_text_file(shared_file());
    EXPECT_EQ(after, test.replaced ? std::string(kDelivered) : std::string(test.existing))
        << "existing: [" << test.existing << "]";
  }
}

TEST_F(RestoreDefaults, NeverOverwritesOtherExistingFiles) {
  write_text_file(base() / "data" / "accounts.json", "{}");
  // An empty logo.png is kept, so emptiness alone does not trigger replacement outside the shared
  // file.
  write_text_file(base() / "data" / "logo.png", "");
  write_text_file(base() / "templates" / "teach" / "示例" / "index.html", "changed");
  app::restore_defaults(defaults(), base());
  EXPECT_EQ(read_text_file(base() / "data" / "accounts.json"), "{}");
  EXPECT_EQ(read_text_file(base() / "data" / "logo.png"), "");
  EXPECT_EQ(read_text_file(base() / "templates" / "teach" / "示例" / "index.html"), "changed");
}

TEST_F(RestoreDefaults, CopyKeepsModificationTime) {
  // The delivered time is set 48 hours back so that a copy stamped with the current time would
  // differ.
  const auto delivered_time = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(defaults() / "data" / "logo.png", delivered_time);
  app::restore_defaults(defaults(), base());
  EXPECT_EQ(fs::last_write_time(base() / "data" / "logo.png"),
            fs::last_write_time(defaults() / "data" / "logo.png"));
}

// A missing file is treated like an unreadable one and may be replaced.
TEST(SharedFileReplaceable, MissingFileCountsAsUnreadable) {
  test_support::TemporaryFolder folder;
  EXPECT_TRUE(app::is_shared_file_replaceable(folder.path() / "missing.json"));
}

}  // namespace
