// File names of the AI routes: the safe file name, generated page names, picture and video
// names.

#include "ai_services/safe_filename.h"

#include <gtest/gtest.h>

#include "support/temporary_folder.h"
#include "ai_services/media_file_names.h"
#include "ai_services/page_file_names.h"
#include "support/server_process.h"

namespace ai_services {
namespace {

// An input and its expected output, shared by the name tables in this file.
struct NameCase {
  std::string input;
  std::string expected;
};

TEST(SafeFilename, KeepsLettersDigitsOfAnyScriptAndReplacesTheRest) {
  // Only the last component after "/" or "\" is kept, and leading dots are removed. An empty
  // result becomes "unnamed", or the second argument when one is given. Every other code point
  // that is not a letter, digit, ".", "-" or "_" becomes one "_". For example, the four-byte emoji
  // and the invalid byte 0xff each become a single "_". No length cap is applied, as the
  // 300-character case shows.
  const std::vector<NameCase> cases = {
      {"../a b(1).html", "a_b_1_.html"},
      {".hidden", "hidden"},
      {"...", "unnamed"},
      {"", "unnamed"},
      {"a/b\\c.txt", "c.txt"},
      {"dir/", "unnamed"},
      {"测验 一.html", "测验_一.html"},
      {"Ünïcödé-ß_١٢.txt", "Ünïcödé-ß_١٢.txt"},
      {"tab\there\x01.js", "tab_here_.js"},
      {"new\nline", "new_line"},
      {"😀.png", "_.png"},
      {"..\\..\\evil", "evil"},
      {"a\xff" "b", "a_b"},
      {std::string(300, 'x') + ".html", std::string(300, 'x') + ".html"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(safe_filename(input), expected) << input;
  }
  EXPECT_EQ(safe_filename("..", "page"), "page");
}

TEST(SafeFilename, ResultIsAlwaysOnePlainComponent) {
  // Inputs made only of separators and dots must still give a non-empty name with no separator and
  // no leading dot.
  for (const std::string input : {"/", "\\", "..", "./.", "a/..", "...a", "a\\.."}) {
    const std::string name = safe_filename(input);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find_first_of("/\\"), std::string::npos) << input;
    EXPECT_NE(name.front(), '.') << input;
  }
}

TEST(PageFileNames, RequestedNameGetsModelSuffixAndHtmlExtension) {
  // ".html" keeps its case. ".htm", ".txt" and a missing extension become ".html". The suffix is
  // joined with "_" before the extension, and only the last path component is used.
  const std::vector<NameCase> cases = {
      {"quiz", "quiz_-plus.html"},
      {"quiz.HTML", "quiz_-plus.HTML"},
      {"quiz.txt", "quiz_-plus.html"},
      {"a/b/quiz.html", "quiz_-plus.html"},
      {"测验.htm", "测验_-plus.html"},
      {".hidden", "hidden_-plus.html"},
      {"a.b/quiz", "quiz_-plus.html"},
      {"my page.Html", "my_page_-plus.Html"},
      {"../../x", "x_-plus.html"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(requested_page_file_name(input, "-plus"), expected) << input;
  }
}

TEST(PageFileNames, BaseNameIsFirstRunOfIdeographsLettersAndDigits) {
  // The run is cut to 20 code points, so 22 ideographs become the first 20. An input with no run
  // gives "新页面". "Ünïcode" gives "n", which shows that Ü and ï end the run or are skipped, while
  // ASCII letters, digits and ideographs are kept.
  const std::vector<NameCase> cases = {
      {"做一个分数测验页面，含5道题", "做一个分数测验页面"},
      {"！！？？", "新页面"},
      {"", "新页面"},
      {"  quiz about fractions", "quiz"},
      {std::string(25, 'a'), std::string(20, 'a')},
      {"一二三四五六七八九十一二三四五六七八九十一二", "一二三四五六七八九十一二三四五六七八九十"},
      {"Ünïcode", "n"},
      {"ab12测-x", "ab12测"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(page_base_name(input), expected) << input;
  }
}

// The stamped name is base_suffix_stamp.html. free_page_file_name returns the name as given while
// no file of that name exists. Otherwise it inserts _1, _2 and so on before ".html", taking the
// first counter that is free.
TEST(PageFileNames, StampedNameTakesTheFirstFreeCounter) {
  EXPECT_EQ(stamped_page_file_name("做一个分数测验页面", "-plus", "20250321_143000"),
            "做一个分数测验页面_-plus_20250321_143000.html");
  test_support::TemporaryFolder folder;
  const std::string name = "quiz_-plus_20250321_143000.html";
  EXPECT_EQ(free_page_file_name(folder.path(), name), name);
  test_support::write_text_file(folder.path() / name, "x");
  EXPECT_EQ(free_page_file_name(folder.path(), name), "quiz_-plus_20250321_143000_1.html");
  test_support::write_text_file(folder.path() / "quiz_-plus_20250321_143000_1.html", "x");
  EXPECT_EQ(free_page_file_name(folder.path(), name), "quiz_-plus_20250321_143000_2.html");
}

TEST(MediaFileNames, PictureNamesEndInPng) {
  // ".png" in any case is kept, and any other extension gets ".png" appended. "a/.png" becomes
  // "png.png" because the leading dot is removed after the directory is dropped. An empty result
  // falls back to "image".
  const std::vector<NameCase> cases = {
      {"cat", "cat.png"},         {"cat.PNG", "cat.PNG"},   {"cat.jpg", "cat.jpg.png"},
      {"a b.png", "a_b.png"},     {"../x.png", "x.png"},    {"...", "image.png"},
      {"a/.png", "png.png"},      {"猫", "猫.png"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(image_file_name(input), expected) << input;
  }
}

TEST(MediaFileNames, VideoPlaceholderIsNamedAfterTheFolder) {
  // Only the last component is used. An empty one gives "video", and spaces become "_" as in
  // safe_filename. The placeholder text joins the prompt and the given time string on separate
  // lines.
  EXPECT_EQ(video_file_name("unit1/clip"), "clip.mp4");
  EXPECT_EQ(video_file_name("unit1/"), "video.mp4");
  EXPECT_EQ(video_file_name("my clip"), "my_clip.mp4");
  EXPECT_EQ(video_placeholder_text("海浪", "2025-03-21T14:30:00.5"),
            "这是模拟生成的视频文件，实际内容为文本。\n提示词：海浪\n生成时间：2025-03-21T14:30:00.5");
}

}  // namespace
}  // namespace ai_services
