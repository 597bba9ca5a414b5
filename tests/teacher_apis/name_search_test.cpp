/*
 * Checks teacher_apis::search_names against trees built by the SiteFolders fixture. Names match
 * ignoring case and hidden entries count. Each result's path is relative to the searched folder
 * while full_path stays absolute, and symbolic links are listed without being entered.
 */
#include "teacher_apis/name_search.h"

#include <gtest/gtest.h>

#include "site_fixture.h"

namespace teacher_apis_test {

namespace {

using NameSearch = SiteFolders;

TEST_F(NameSearch, FindsFoldersBeforeFilesInEachFolderIgnoringCase) {
  write(site() / "quiz.html");
  write(site() / "unit" / "Quiz-2" / "index.html");
  write(site() / "unit" / "final_QUIZ.txt");
  write(site() / "unit" / "other.txt");
  write(site() / ".quiz-hidden");
  const fs::path root = fs::canonical(site());
  // Four entries match: quiz.html and .quiz-hidden, then the folder unit/Quiz-2 and
  // unit/final_QUIZ.txt. The folder unit, index.html and other.txt do not contain the query.
  const common::Json results = teacher_apis::search_names(root, root, "QUIZ");
  std::vector<std::string> paths;
  for (const common::Json& result : results) paths.push_back(result["path"]);
  ASSERT_EQ(paths.size(), 4u);
  // The site's own files come before what its subfolders hold; within unit the folder first.
  EXPECT_TRUE(paths[0] == "quiz.html" || paths[0] == ".quiz-hidden");
  EXPECT_EQ(paths[2], "unit/Quiz-2");
  EXPECT_EQ(paths[3], "unit/final_QUIZ.txt");
  EXPECT_EQ(results[2]["type"], "dir");
  EXPECT_EQ(results[2]["size"], 0);
  EXPECT_EQ(results[2]["full_path"], (root / "unit" / "Quiz-2").string());
  const common::Json scoped = teacher_apis::search_names(root, root / "unit", "quiz");
  ASSERT_EQ(scoped.size(), 2u);
  EXPECT_EQ(scoped[0]["path"], "Quiz-2");
}

TEST_F(NameSearch, LowersUnicodeAndNeverWalksLinks) {
  write(site() / "ÄRGER.txt");
  write(outside() / "quiz-outside.txt");
  // The link's own name matches, so it is listed with size 0, but quiz-outside.txt behind it is
  // never found.
  fs::create_symlink(outside(), site() / "quiz-link");
  const fs::path root = fs::canonical(site());
  EXPECT_EQ(teacher_apis::search_names(root, root, "ärger").size(), 1u);
  const common::Json results = teacher_apis::search_names(root, root, "quiz");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["name"], "quiz-link");
  EXPECT_EQ(results[0]["size"], 0);
}

}  // namespace

}  // namespace teacher_apis_test
