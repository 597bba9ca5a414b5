/*
 * Tests the checks that refuse request paths: splitting a path into components, the private
 * students file, the account store, hidden components, front-end extensions and NUL bytes. Several
 * of these checks must give the same answer however case, slashes and dot segments spell a path.
 */
#include "app/protected_paths.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(PathComponents, AppliesDotsAndBothSeparators) {
  using List = std::vector<std::string>;
  EXPECT_EQ(app::path_components("a//b/./c"), (List{"a", "b", "c"}));
  EXPECT_EQ(app::path_components("a/../b"), (List{"b"}));
  EXPECT_EQ(app::path_components("a\\b"), (List{"a", "b"}));
  EXPECT_EQ(app::path_components("../a"), (List{"..", "a"}));
  // A .. that goes above the start is kept rather than dropped, so a path leaving its root still
  // shows as a .. component.
  EXPECT_EQ(app::path_components("a/../../b"), (List{"..", "b"}));
  EXPECT_EQ(app::path_components(""), List{});
}

TEST(PrivateStudentsFile, AnySpellingOfTheSiteFile) {
  struct Case {
    std::string path;
    bool refused;
  };
  // Only student.json directly under teach is refused. A deeper folder, no folder, another name
  // and ../student.json all pass.
  const Case cases[] = {
      {"teach/student.json", true},      {"teach/STUDENT.JSON", true},
      {"teach/Student.Json", true},      {"teach//student.json", true},
      {"/teach/student.json", true},     {"teach/./student.json", true},
      {"teach/x/../student.json", true}, {"teach\\student.json", true},
      {"teach/student.json/", true},     {"teach/sub/student.json", false},
      {"student.json", false},           {"teach/students.json", false},
      {"teach/student.json.bak", false}, {"../student.json", false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(app::is_private_students_file(test.path), test.refused) << test.path;
  }
}

TEST(AccountStoreFile, AnySpellingDirectlyInData) {
  struct Case {
    std::string path;
    bool refused;
  };
  // Names that begin with accounts.json, such as temporary or dated copies, are refused, but only
  // at the top level once dot segments are applied.
  const Case cases[] = {
      {"accounts.json", true},           {"ACCOUNTS.JSON", true},
      {"accounts.json.tmp", true},       {"accounts.json.corrupted.20250101120000", true},
      {"./accounts.json", true},         {"//accounts.json", true},
      {"shared/../accounts.json", true}, {"teacher_x\\..\\Accounts.Json", true},
      {"shared/accounts.json", false},   {"my_accounts.json", false},
      {"accounts.jso", false},           {"logo.png", false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(app::is_account_store_file(test.path), test.refused) << test.path;
  }
}

TEST(FrontEndPaths, HiddenAndExtensionRules) {
  EXPECT_TRUE(app::is_hidden_front_end_path(".env"));
  EXPECT_TRUE(app::is_hidden_front_end_path("js/.secret.js"));
  EXPECT_TRUE(app::is_hidden_front_end_path("js/../login.html"));
  // A component holding two dots in a row counts as hidden even without a leading dot.
  EXPECT_TRUE(app::is_hidden_front_end_path("a..b.html"));
  EXPECT_FALSE(app::is_hidden_front_end_path("js/app.js"));

  for (const char* served : {"a.html", "a.HTM", "b/c.css", "x.woff2", "y.zst", "z.7z", "k.PNG"}) {
    EXPECT_TRUE(app::has_served_front_end_extension(served)) << served;
  }
  // .woff and .ttf are refused although .woff2 is served. A served extension followed by a further
  // suffix does not count.
  for (const char* refused : {"arial.ttf", "a.json", "noextension", "a.html.bak", "a.woff", ""}) {
    EXPECT_FALSE(app::has_served_front_end_extension(refused)) << refused;
  }
}

TEST(HiddenComponents, AnyComponentBeginningWithDot) {
  EXPECT_TRUE(app::has_hidden_component("teach/.task.json"));
  EXPECT_TRUE(app::has_hidden_component("teach/a/b/.task.json"));
  EXPECT_TRUE(app::has_hidden_component("teach/../x"));
  EXPECT_TRUE(app::has_hidden_component(".git/config"));
  EXPECT_FALSE(app::has_hidden_component("teach/a.b/c.html"));
}

TEST(ProtectedPathNul, Detected) {
  // The s literal keeps the bytes after the embedded NUL. A plain char literal would end at the
  // NUL.
  EXPECT_TRUE(app::holds_nul("student.json\0.html"s));
  EXPECT_FALSE(app::holds_nul("student.json"));
}

}  // namespace
