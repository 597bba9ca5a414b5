/*
 * Checks the text helpers. secure_filename keeps letters, digits, '-', '_' and '.', turns each
 * other code point into '_', keeps the extension and limits the stem to 100 code points.
 * is_plain_name accepts only a single path component, and the UTF-8 decode and encode pair
 * replaces bad input with U+FFFD. The small trim, case, affix and split helpers are checked last.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace {

struct SanitiseCase {
  std::string input;
  std::string expected;
};

TEST(SecureFilename, CleansStemAndKeepsExtension) {
  const SanitiseCase cases[] = {
      {"实验 报告(1).docx", "实验_报告_1_.docx"},
      {"a/b/c.txt", "a_b_c.txt"},
      {".env", ".env"},
      {"..hidden", "..hidden"},
      {"a.tar.gz", "a.tar.gz"},
      {"report-2024_v1.pdf", "report-2024_v1.pdf"},
      {"résumé.pdf", "résumé.pdf"},
      {"Ünïcödé_٣.txt", "Ünïcödé_٣.txt"},
      {"emoji😀.png", "emoji_.png"},
      {"naïve<script>.html", "naïve_script_.html"},
      {"a; rm -rf ~.sh", "a__rm_-rf__.sh"},
      {"no_extension", "no_extension"},
      {"", ""},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(common::secure_filename(test.input), test.expected) << test.input;
  }
}

TEST(SecureFilename, NeverLeavesAPathSeparator) {
  const SanitiseCase cases[] = {
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"..\\..\\windows\\system32.dll", ".._.._windows_system32.dll"},
      {"/absolute/path.txt", "_absolute_path.txt"},
      {"x/.bashrc", "x_.bashrc"},
      {"dir.v1/file", "dir.v1_file"},
      {"name\x01\n.txt", "name__.txt"},
      {"\xff\xfe.txt", "__.txt"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(common::secure_filename(test.input), test.expected) << test.input;
  }
}

// The limit counts code points, not bytes: 150 CJK characters of three bytes each are cut to 100,
// and a stem of exactly 100 stays whole.
TEST(SecureFilename, CutsStemToHundredCharacters) {
  EXPECT_EQ(common::secure_filename(std::string(150, 'a') + ".txt"),
            std::string(100, 'a') + ".txt");
  std::string long_chinese;
  std::string hundred_chinese;
  for (int index = 0; index < 150; ++index) {
    long_chinese += "字";
    if (index < 100) {
      hundred_chinese += "字";
    }
  }
  EXPECT_EQ(common::secure_filename(long_chinese + ".md"), hundred_chinese + ".md");
  EXPECT_EQ(common::secure_filename(std::string(100, 'b') + ".txt"),
            std::string(100, 'b') + ".txt");
}

// Empty, '.' and '..', any '/' or '\\', and any embedded NUL are refused, while other dot runs
// such as '...' pass.
TEST(IsPlainName, AcceptsOnlySingleComponents) {
  const struct {
    std::string name;
    bool plain;
  } cases[] = {
      {"a", true},
      {"名字.txt", true},
      {".env", true},
      {"...", true},
      {"a..b", true},
      {"", false},
      {".", false},
      {"..", false},
      {"a/b", false},
      {"a\\b", false},
      {"/", false},
      {"../x", false},
      {std::string("..\0", 3), false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(common::is_plain_name(test.name), test.plain) << test.name;
  }
}

TEST(Utf8, DecodesAndEncodesRoundTrip) {
  const std::string text = "aé字😀";
  const std::u32string code_points = common::decode_utf8(text);
  EXPECT_EQ(code_points, (std::u32string{U'a', U'é', U'字', U'😀'}));
  EXPECT_EQ(common::encode_utf8(code_points), text);
}

TEST(Utf8, ReplacesInvalidInput) {
  EXPECT_EQ(common::decode_utf8("a\xffz"), (std::u32string{U'a', 0xFFFD, U'z'}));
  // A three-byte sequence cut after two bytes yields one replacement per byte, not one for the
  // whole.
  EXPECT_EQ(common::decode_utf8("\xe5\xad"), (std::u32string{0xFFFD, 0xFFFD}));
  // A lone surrogate cannot be encoded and comes out as the replacement character's three bytes.
  EXPECT_EQ(common::encode_utf8(char32_t{0xD800}), "\xef\xbf\xbd");
}

TEST(IsLetterOrNumber, FollowsUnicodeCategories) {
  EXPECT_TRUE(common::is_letter_or_number(U'a'));
  EXPECT_TRUE(common::is_letter_or_number(U'字'));
  EXPECT_TRUE(common::is_letter_or_number(U'٣'));
  // Superscript two counts as a number; full-width punctuation and emoji count as neither.
  EXPECT_TRUE(common::is_letter_or_number(U'²'));
  EXPECT_FALSE(common::is_letter_or_number(U'_'));
  EXPECT_FALSE(common::is_letter_or_number(U' '));
  EXPECT_FALSE(common::is_letter_or_number(U'（'));
  EXPECT_FALSE(common::is_letter_or_number(U'😀'));
}

TEST(TextHelpers, TrimLowerAndAffixes) {
  EXPECT_EQ(common::trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(common::trim("   "), "");
  // Only ASCII letters are lowered; other bytes pass unchanged.
  EXPECT_EQ(common::to_lower_ascii("AbC字Z"), "abc字z");
  EXPECT_TRUE(common::starts_with("teacher_x", "teacher_"));
  EXPECT_FALSE(common::starts_with("tea", "teacher_"));
  EXPECT_TRUE(common::ends_with("a.json", ".json"));
  EXPECT_FALSE(common::ends_with("json", ".json"));
}

TEST(TextHelpers, SplitKeepsEmptyPieces) {
  // Every separator splits, so empty input gives one empty piece and a trailing comma gives an
  // empty last piece.
  EXPECT_EQ(common::split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(common::split("", ','), (std::vector<std::string>{""}));
  EXPECT_EQ(common::split("a,", ','), (std::vector<std::string>{"a", ""}));
}

}  // namespace
