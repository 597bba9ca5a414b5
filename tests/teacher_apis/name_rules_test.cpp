/*
 * Unit tests for the name rules: numbering a name, claiming the first free candidate through a
 * callback, and splitting an uploaded or archived entry name into parts that stay inside the
 * target folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "teacher_apis/archive_names.h"
#include "teacher_apis/free_names.h"
#include "teacher_apis/upload_names.h"

namespace teacher_apis_test {

namespace {

using Components = std::vector<std::string>;

TEST(FreeNames, NumberTheStemAndKeepTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.png", "a_1.png"}, {"v1.2", "v1_1.2"}, {"a.tar.gz", "a.tar_1.gz"},
      {".env", ".env_1"},   {"..x", "..x_1"},   {"folder", "folder_1"},
      {"a.", "a_1."},       {"...", "..._1"},   {"图片.jpeg", "图片_1.jpeg"},
  };
  for (const auto& [name, first] : cases) {
    // Counter 0 leaves the name unchanged; otherwise _N goes before the last dot. When only dots
    // come before that dot, the whole name is the stem, as .env and ... show.
    EXPECT_EQ(teacher_apis::numbered_name(name, 0), name);
    EXPECT_EQ(teacher_apis::numbered_name(name, 1), first) << name;
  }
  EXPECT_EQ(teacher_apis::numbered_name("a.png", 12), "a_12.png");
}

TEST(FreeNames, ClaimTheFirstCandidateNotTaken) {
  std::vector<std::string> tried;
  // The callback is offered candidates from counter 0 upward and the first one it reports made
  // wins; here two are taken, so a_2.png is claimed on the third try.
  const std::string claimed =
      teacher_apis::claim_free_name("a.png", [&](const std::string& candidate) {
        tried.push_back(candidate);
        return tried.size() < 3 ? teacher_apis::Claim::taken : teacher_apis::Claim::made;
      });
  EXPECT_EQ(claimed, "a_2.png");
  EXPECT_EQ(tried, (Components{"a.png", "a_1.png", "a_2.png"}));
}

TEST(UploadNames, KeepFoldersAndDropEveryClimb) {
  // Both separators split the name, and empty, . and .. parts are dropped. Spaces, punctuation and
  // control bytes become underscores, so the drive colon turns C: into C_.
  const std::pair<std::string, Components> cases[] = {
      {"a.png", {"a.png"}},
      {"unit/img/a b.png", {"unit", "img", "a_b.png"}},
      {"../../x.html", {"x.html"}},
      {"..\\..\\x.html", {"x.html"}},
      {"/etc/passwd", {"etc", "passwd"}},
      {"C:\\Users\\x.txt", {"C_", "Users", "x.txt"}},
      {"./a/./b/../c.txt", {"a", "b", "c.txt"}},
      {"a//b", {"a", "b"}},
      {"?\?\?/!.txt", {"___", "_.txt"}},
      {"..", {}},
      {"/./", {}},
      {"", {}},
      {"实验 报告(1).docx", {"实验_报告_1_.docx"}},
      {std::string("a\x01\x1f.txt"), {"a__.txt"}},
  };
  for (const auto& [raw, expected] : cases) {
    EXPECT_EQ(teacher_apis::upload_components(raw), expected) << raw;
  }
  // A 300-character stem is cut to 100 characters and the extension is kept.
  const Components long_name = teacher_apis::upload_components(std::string(300, 'n') + ".html");
  ASSERT_EQ(long_name.size(), 1u);
  EXPECT_EQ(long_name[0], std::string(100, 'n') + ".html");
}

TEST(ArchiveNames, NeverLeaveTheTargetFolder) {
  // Unlike upload names, a drive prefix such as C: or c: is dropped entirely, and characters such
  // as ? : | * " < > and tab become underscores.
  const std::pair<std::string, Components> cases[] = {
      {"unit/a.html", {"unit", "a.html"}},
      {"../../evil.html", {"evil.html"}},
      {"..\\..\\evil.html", {"evil.html"}},
      {"/abs/p.txt", {"abs", "p.txt"}},
      {"C:\\Windows\\evil.dll", {"Windows", "evil.dll"}},
      {"c:evil.txt", {"evil.txt"}},
      {"\\\\server\\share\\f.txt", {"server", "share", "f.txt"}},
      {"a/./b/../c", {"a", "b", "c"}},
      {"what?.txt", {"what_.txt"}},
      {"xa:b|c*d\"e<f>g", {"xa_b_c_d_e_f_g"}},
      {std::string("tab\there"), {"tab_here"}},
      {"folder/", {"folder"}},
      {"../", {}},
      {"", {}},
      {"中文/名字.txt", {"中文", "名字.txt"}},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(teacher_apis::safe_entry_components(name), expected) << name;
  }
  // A trailing forward slash marks a folder entry, and a trailing backslash does not.
  EXPECT_TRUE(teacher_apis::names_folder("folder/"));
  EXPECT_FALSE(teacher_apis::names_folder("folder\\"));
}

}  // namespace

}  // namespace teacher_apis_test
