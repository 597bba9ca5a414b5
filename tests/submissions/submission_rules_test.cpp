// The rules behind the data platform, tested without a server: names, paging, truthiness,
// record layout and the page prompt template.

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <regex>

#include "common/folders.h"
#include "submissions/json_truth.h"
#include "submissions/page_prompt_template.h"
#include "submissions/paging.h"
#include "submissions/record_names.h"
#include "submissions/site_folders.h"
#include "submissions/submission_store.h"
#include "submissions/task_records.h"
#include "submissions/upload_rules.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using common::Json;

// task_name_of keeps the text after the last '/' or '\\', so "quiz/" yields an empty name and
// "a/.." yields "..". Those leftovers (empty, ".", "..") are the names is_usable_task_name
// refuses, while "..." passes as an ordinary name.
TEST(TaskName, IsTheLastComponentWithEitherSeparator) {
  const std::vector<std::pair<std::string, std::string>> cases = {{"课堂练习", "课堂练习"},
                                                                  {"unit1/课堂练习", "课堂练习"},
                                                                  {"unit1\\quiz", "quiz"},
                                                                  {"a/b\\c", "c"},
                                                                  {"quiz/", ""},
                                                                  {"..", ".."},
                                                                  {"a/..", ".."},
                                                                  {".", "."},
                                                                  {"", ""}};
  // The activity text is streamed into each failure so the failing row can be told apart in the
  // table.
  for (const auto& [activity, task] : cases) {
    EXPECT_EQ(submissions::task_name_of(activity), task) << activity;
  }
  for (const char* unusable : {"", ".", ".."}) {
    EXPECT_FALSE(submissions::is_usable_task_name(unusable)) << unusable;
  }
  EXPECT_TRUE(submissions::is_usable_task_name("...")) << "three dots are an ordinary name";
}

// Each test points the process-wide base folder at a fresh temporary folder and creates
// templates/teach in it. TearDown puts the previous base folder back so later tests do not read
// this test's folder.
class SiteFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = common::base_folder();
    common::set_base_folder(base_.path());
    fs::create_directories(base_.path() / "templates" / "teach");
  }
  void TearDown() override { common::set_base_folder(previous_); }

  // fs::canonical resolves links in the temporary path, so expected values match the resolved
  // paths safe_teacher_path returns (see ResolvesLinksInTheBaseFolderAndInTheName).
  fs::path root() const { return fs::canonical(base_.path() / "templates"); }

  // The per-test folder that serves as the base; templates/ lives directly inside it.
  test_support::TemporaryFolder base_;
  // Holds the base folder in force before SetUp, so TearDown can restore it.
  fs::path previous_;
};

// A name needs no existing folder: "新老师" has none yet and still maps under the root. "...x" is
// refused because it contains "..", so the check looks at the text anywhere in the name, not only
// at whole path components ("te..ach" below shows the same).
TEST_F(SiteFolders, AcceptsPlainNamesWhetherOrNotTheFolderExists) {
  EXPECT_EQ(submissions::safe_teacher_path("teach"), root() / "teach");
  EXPECT_EQ(submissions::safe_teacher_path("新老师"), root() / "新老师");
  EXPECT_EQ(submissions::safe_teacher_path("...x"), std::nullopt) << "holds \"..\"";
}

TEST_F(SiteFolders, RefusesHostileTeacherNames) {
  // The length argument 3 keeps the embedded NUL inside the string; a plain literal would stop at
  // it and test only "t".
  const std::vector<std::string> hostile = {"",     ".",         "..",      "../teach",
                                            "a/b",  "a\\b",      "te..ach", std::string("t\0x", 3),
                                            "/etc", "teach/../x"};
  for (const std::string& name : hostile) {
    EXPECT_EQ(submissions::safe_teacher_path(name), std::nullopt) << name;
  }
}

// The link sits inside templates but points at a sibling of it, so the name's text looks harmless.
// The refusal shows the containment check is made on the resolved target, not on the text.
TEST_F(SiteFolders, RefusesALinkThatLeadsOutOfTheTemplatesRoot) {
  fs::create_directories(base_.path() / "elsewhere");
  fs::create_directory_symlink(base_.path() / "elsewhere", base_.path() / "templates" / "linked");
  EXPECT_EQ(submissions::safe_teacher_path("linked"), std::nullopt);
}

// Both the base folder (set through "base-link") and the name ("alias" links to teach) go through
// links. Results are still the canonical root path: the alias resolves to its target, and a name
// with no folder ("new") is joined onto the canonical root.
TEST_F(SiteFolders, ResolvesLinksInTheBaseFolderAndInTheName) {
  fs::create_directory_symlink(base_.path() / "templates" / "teach",
                               base_.path() / "templates" / "alias");
  fs::create_directory_symlink(base_.path(), base_.path() / "base-link");
  common::set_base_folder(base_.path() / "base-link");
  EXPECT_EQ(submissions::safe_teacher_path("teach"), root() / "teach");
  EXPECT_EQ(submissions::safe_teacher_path("alias"), root() / "teach");
  EXPECT_EQ(submissions::safe_teacher_path("new"), root() / "new");
}

// No length cap applies: a 5000-character name comes back joined to the root unchanged.
TEST_F(SiteFolders, TakesAVeryLongNameAsWritten) {
  const std::string long_name(5000, 'a');
  EXPECT_EQ(submissions::safe_teacher_path(long_name), root() / long_name);
}

// resolve_in_site treats both '/' and '\\' as separators, so "a\\..\\quiz" collapses to quiz. "."
// and "" give the site itself. Anything that climbs out, starts with a separator, or carries a NUL
// yields nullopt.
TEST_F(SiteFolders, ResolvesSubPathsInsideTheSiteOnly) {
  const fs::path site = root() / "teach";
  fs::create_directories(site / "quiz");
  // teach2 exists and its path text begins with the site's path text "…/teach". So "../teach2/x"
  // catches a containment check that compares plain string prefixes instead of path components.
  fs::create_directories(root() / "teach2" / "x");
  EXPECT_EQ(submissions::resolve_in_site(site, "quiz"), site / "quiz");
  EXPECT_EQ(submissions::resolve_in_site(site, "a\\..\\quiz"), site / "quiz");
  EXPECT_EQ(submissions::resolve_in_site(site, "."), site);
  EXPECT_EQ(submissions::resolve_in_site(site, ""), site);
  for (const char* outside : {"..", "../teach2/x", "..\\teach2", "/etc", "\\etc"}) {
    EXPECT_EQ(submissions::resolve_in_site(site, outside), std::nullopt) << outside;
  }
  // Length 5 keeps the trailing NUL byte as part of the sub-path.
  EXPECT_EQ(submissions::resolve_in_site(site, std::string("quiz\0", 5)), std::nullopt);
}

// Only the name's final extension decides, lower-cased on return: "a.png.exe" is refused even
// though it contains ".png". ".png" alone counts as an extension, and leading path parts such as
// "../../" do not matter. A trailing dot, no dot, or an unlisted kind like "7z" gives nullopt.
TEST(UploadRules, AllowsTheFourteenKindsByTheirLastExtension) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"a.PNG", "png"},
      {"report.docx", "docx"},
      {"x.tar.zip", "zip"},
      {"../../x.png", "png"},
      {".png", "png"},
      {"a.JPEG", "jpeg"},
      {"a.exe", std::nullopt},
      {"README", std::nullopt},
      {"a.", std::nullopt},
      {"a.png.exe", std::nullopt},
      {"x.png/../../a", std::nullopt},
      {"a.7z", std::nullopt}};
  for (const auto& [name, extension] : cases) {
    EXPECT_EQ(submissions::allowed_upload_extension(name), extension) << name;
  }
}

TEST(RecordNames, StudentPartReplacesWhatAWindowsFileNameCannotHold) {
  const std::vector<std::pair<Json, std::string>> cases = {{"80250538", "80250538"},
                                                           {"a/b", "a_b"},
                                                           {"a\\b:c*d?e", "a_b_c_d_e"},
                                                           {"\"<x>|\"", "__x___"},
                                                           {"tab\there", "tab_here"},
                                                           {12, "12"},
                                                           {-7, "-7"},
                                                           {12.5, "12.5"},
                                                           {true, "true"},
                                                           {Json::array({1, "a"}), "[1,_a_]"},
                                                           {"张三", "张三"}};
  for (const auto& [student, part] : cases) {
    EXPECT_EQ(submissions::student_name_part(student), part) << student.dump();
  }
}

// Record names are stamp, '_', sanitized student part, '_', 8 lowercase hex digits, ".json".
// Upload names have no student part.
TEST(RecordNames, FollowTheirPatterns) {
  const std::string record = submissions::record_file_name("20260417_095939", "a/b");
  EXPECT_TRUE(std::regex_match(record, std::regex("20260417_095939_a_b_[0-9a-f]{8}\\.json")))
      << record;
  const std::string upload = submissions::upload_file_name("20260325_084342", "png");
  EXPECT_TRUE(std::regex_match(upload, std::regex("20260325_084342_[0-9a-f]{8}\\.png"))) << upload;
  // Two calls with identical arguments must differ, so the hex part changes between calls rather
  // than being derived from the arguments.
  EXPECT_NE(submissions::upload_file_name("s", "png"), submissions::upload_file_name("s", "png"));
}

// Surrounding spaces and one leading sign are accepted. Decimals, hex prefixes, a lone sign, empty
// text, or no text fall back to the given default (100 here). Digit runs too large for long long
// saturate to its max or min instead of falling back.
TEST(WholeNumbers, ReadSignedDigitsAndFallBackOtherwise) {
  const std::vector<std::pair<std::optional<std::string>, long long>> cases = {
      {"2", 2},
      {"-3", -3},
      {"+4", 4},
      {" 5 ", 5},
      {"1000000000", 1000000000},
      {"abc", 100},
      {"", 100},
      {"1.5", 100},
      {"0x10", 100},
      {"-", 100},
      {std::nullopt, 100},
      {"99999999999999999999999", std::numeric_limits<long long>::max()},
      {"-99999999999999999999999", std::numeric_limits<long long>::min()}};
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(submissions::whole_number_or(text, 100), value) << text.value_or("(none)");
  }
}

// Over 5 items, the range is [offset, offset+limit), where each end, if negative, counts back from
// 5 and is then clipped to [0, 5]. Example: offset -3, limit 10 gives begin 2 and end 7, clipped
// to 5. Offset -1, limit 1 gives end 0, so the range is empty. Limit -1 from offset 0 ends at 4.
// The huge pairs check that offset+limit cannot wrap around.
TEST(PageBounds, CountNegativePositionsFromTheEndAndClip) {
  struct Case {
    long long offset, limit;
    std::size_t begin, end;
  };
  const long long huge = std::numeric_limits<long long>::max();
  const std::vector<Case> cases = {
      {0, 2, 0, 2},   {4, 2, 4, 5},  {0, 100, 0, 5},        {-1, 1, 4, 4},      {-2, 5, 3, 3},
      {-3, 10, 2, 5}, {-2, 2, 3, 3}, {0, -1, 0, 4},         {7, 2, 5, 5},       {-9, 2, 0, 0},
      {-9, 7, 0, 3},  {0, 0, 0, 0},  {0, 1000000000, 0, 5}, {huge, huge, 5, 5}, {-huge, huge, 0, 0},
      {2, -1, 2, 2},  {1, 3, 1, 4}};
  for (const Case& test : cases) {
    const auto bounds = submissions::page_bounds(5, test.offset, test.limit);
    // Only the length is compared for empty results, because where an empty range sits is left
    // open; both ends are checked only when the range holds items.
    EXPECT_EQ(bounds.end - bounds.begin, test.end - test.begin) << test.offset << "," << test.limit;
    if (test.end > test.begin) {
      EXPECT_EQ(bounds.begin, test.begin) << test.offset << "," << test.limit;
      EXPECT_EQ(bounds.end, test.end) << test.offset << "," << test.limit;
    }
  }
}

// Falsy means null, false, numeric zero, empty string, or empty array or object. Everything else
// is truthy, including the string "0" and containers that hold only falsy values.
TEST(JsonTruth, MissingMeansFalsy) {
  for (const Json& falsy :
       {Json(), Json(false), Json(0), Json(0.0), Json(""), Json::array(), Json::object()}) {
    EXPECT_FALSE(submissions::is_given(falsy)) << falsy.dump();
  }
  for (const Json& truthy : {Json(true), Json(12), Json(-1), Json(0.5), Json("0"), Json::array({0}),
                             Json::object({{"a", 0}})}) {
    EXPECT_TRUE(submissions::is_given(truthy)) << truthy.dump();
  }
}

// The server keys come first in a fixed order: teacher, activity_id, task_name, student_id,
// _server_timestamp, _files. A further key with one of these names overwrites the value at that
// position (task_name "own", _files "mine" replacing the empty files array) instead of being
// appended. Remaining further keys follow in the order sent.
TEST(Record, KeepsTheServerKeysFirstAndLetsFurtherKeysReplaceThemInPlace) {
  submissions::ValidSubmission submission;
  submission.teacher = "teach";
  submission.activity_id = "unit/课堂练习";
  submission.task_name = "课堂练习";
  submission.student_id = 12;
  submission.further = Json::parse(R"({"answer1": "A", "_files": "mine", "_meta": {"x": 1},
                                       "task_name": "own"})");
  const Json record = submissions::build_record(submission, "2026-04-17T09:59:39.5", Json::array());
  // Stored text uses two-space indentation, writes non-ASCII characters as they are, and has no
  // trailing newline.
  EXPECT_EQ(common::to_stored_text(record),
            "{\n"
            "  \"teacher\": \"teach\",\n"
            "  \"activity_id\": \"unit/课堂练习\",\n"
            "  \"task_name\": \"own\",\n"
            "  \"student_id\": 12,\n"
            "  \"_server_timestamp\": \"2026-04-17T09:59:39.5\",\n"
            "  \"_files\": \"mine\",\n"
            "  \"answer1\": \"A\",\n"
            "  \"_meta\": {\n"
            "    \"x\": 1\n"
            "  }\n"
            "}");
}

// The layout is template, blank line, fixed heading, records as two-space-indented JSON, blank
// line, fixed request line. There is no trailing newline, and an empty list is written as "[]".
TEST(CombinedText, WrapsTheRecordsBetweenTheTemplateAndTheRequest) {
  EXPECT_EQ(submissions::combined_analysis_text("T", Json::array()),
            "T\n\n以上是已提交的全部数据：\n[]\n\n请按用户要求进行分析，生成一个分析报告网页。");
  EXPECT_EQ(submissions::combined_analysis_text("T", Json::array({{{"a", "值"}}})),
            "T\n\n以上是已提交的全部数据：\n[\n  {\n    \"a\": \"值\"\n  }\n]\n\n"
            "请按用户要求进行分析，生成一个分析报告网页。");
}

// The template is read from the resource folder, so each test points it at CLASSROOM_SOURCE_DIR
// (supplied at build time) and restores the old folder afterwards.
class PromptTemplate : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = common::resource_folder();
    common::set_resource_folder(CLASSROOM_SOURCE_DIR);
  }
  void TearDown() override { common::set_resource_folder(previous_); }
  fs::path previous_;
};

TEST_F(PromptTemplate, HoldsTheSectionsInOrderWithThePlaceholders) {
  const std::string& text = submissions::default_prompt_template();
  // rfind with start position 0 can only match at the beginning, so comparing the result with 0 is
  // a starts-with test.
  EXPECT_EQ(text.rfind("你是一个专业的网页生成助手。请根据以下用户需求生成一个完整的、可直接运行的H"
                       "TML页面（包含CSS和JavaScript）。",
                       0),
            0u);
  std::size_t position = 0;
  // Each section is searched from where the previous one was found, so a section present but out
  // of order fails the test.
  for (const char* section :
       {"目标：", "数据中台接口规范", "1. 提交接口", "/api/submit", "2. 查询接口",
        "/api/submissions", "3. 文件访问", "/templates/{{teacher}}/uploads/{{activity_id}}/",
        "生成要求：", "【重要要求】", "参考文件内容（如果有）：\n{{ref_content}}\n",
        "用户具体要求：\n{{prompt}}\n", "输出要求："}) {
    const std::size_t found = text.find(section, position);
    // ASSERT stops at the first missing section, since later positions would start from npos.
    ASSERT_NE(found, std::string::npos) << section;
    position = found;
  }
  EXPECT_NE(text.back(), '\n');
  // The template uses {{activity_id}} and must not contain a {{task}} placeholder.
  EXPECT_EQ(text.find("{{task}}"), std::string::npos);
}

TEST_F(PromptTemplate, GivesTheFixedSnippetVerbatimInTheImportantBlock) {
  const std::string& text = submissions::default_prompt_template();
  const std::string snippet =
      "const pathParts = window.location.pathname.split('/');\n"
      "const teacher = decodeURIComponent(pathParts[2]);\n"
      "const activityId = decodeURIComponent(pathParts[pathParts.length - 2]);\n"
      "document.getElementById('teacher').value = teacher;\n"
      "document.getElementById('activity_id').value = activityId;\n";
  const std::size_t important = text.find("【重要要求】");
  ASSERT_NE(important, std::string::npos);
  // The snippet and both API URLs must appear after the important-requirements heading, not merely
  // anywhere in the text.
  EXPECT_NE(text.find(snippet, important), std::string::npos);
  EXPECT_NE(text.find("window.location.origin + '/api/submit'", important), std::string::npos);
  EXPECT_NE(text.find("window.location.origin + '/api/submissions'", important), std::string::npos);
  // Both calls return the same object, so the template is read once and cached for later calls.
  EXPECT_EQ(&text, &submissions::default_prompt_template()) << "loaded once";
}

}  // namespace
