/*
 * Unit tests of the two page rewriters and two page-name helpers in teacher_apis. Each rewriter
 * test runs a table of RewriteCase inputs and expected outputs through one function and labels any
 * failure with the case's label. rewrite_renamed_activity must change only exact, double-quoted
 * markers of the old activity on one site. adapt_copied_page must repoint every teacher and
 * activity marker it recognises, whatever value it held before.
 */
#include "teacher_apis/activity_id_rewrite.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "teacher_apis/site_pages.h"

namespace teacher_apis_test {

namespace {

using teacher_apis::adapt_copied_page;
using teacher_apis::rewrite_renamed_activity;

// One table row: label names the case in failure output, before is the page text, and after is the
// expected result. after equals before wherever the rewrite must leave the text alone.
struct RewriteCase {
  const char* label;
  std::string before;
  std::string after;
};

// The activity folder quiz1 of the site teach was renamed quiz2.
TEST(RenamedActivityRewrite, ChangesOnlyMarkersOfTheOldActivity) {
  // Three marker forms change: a double-quoted "activity_id" property, a /templates/teach/quiz1/
  // link, and an input whose name comes before its value. Near misses must stay as they are:
  // quiz10, quiz, quiz1x, another site's link, a link without its closing slash, single quotes
  // around the property, other letter case, an upper-case tag, a value before the name, and an
  // unclosed input tag.
  const RewriteCase cases[] = {
      {"property", R"(const a = {"activity_id": "quiz1"};)",
       R"(const a = {"activity_id": "quiz2"};)"},
      {"property without spaces", R"({"activity_id":"quiz1"})", R"({"activity_id":"quiz2"})"},
      {"property spread over lines", "\"activity_id\" :\n\t \"quiz1\"",
       "\"activity_id\" :\n\t \"quiz2\""},
      {"longer value quiz10", R"({"activity_id": "quiz10"})", R"({"activity_id": "quiz10"})"},
      {"shorter value quiz", R"({"activity_id": "quiz"})", R"({"activity_id": "quiz"})"},
      {"single-quoted property", "{'activity_id': 'quiz1'}", "{'activity_id': 'quiz1'}"},
      {"other letter case", R"({"Activity_ID": "quiz1"})", R"({"Activity_ID": "quiz1"})"},
      {"teacher property untouched", R"({"teacher": "quiz1"})", R"({"teacher": "quiz1"})"},
      {"own link", R"(<img src="/templates/teach/quiz1/img/a.png">)",
       R"(<img src="/templates/teach/quiz2/img/a.png">)"},
      {"near miss quiz1x", "/templates/teach/quiz1x/a.png", "/templates/teach/quiz1x/a.png"},
      {"other teacher's link", "/templates/other/quiz1/a.png", "/templates/other/quiz1/a.png"},
      {"link without its slash", "/templates/teach/quiz1", "/templates/teach/quiz1"},
      {"input", R"(<input type="hidden" name="activity_id" value="quiz1">)",
       R"(<input type="hidden" name="activity_id" value="quiz2">)"},
      {"input in single quotes", "<input name='activity_id' value='quiz1' />",
       "<input name='activity_id' value='quiz2' />"},
      {"input over lines", "<input\n  name=\"activity_id\"\n  id=\"a\"\n  value=\"quiz1\"\n>",
       "<input\n  name=\"activity_id\"\n  id=\"a\"\n  value=\"quiz2\"\n>"},
      {"value before name", R"(<input value="quiz1" name="activity_id">)",
       R"(<input value="quiz1" name="activity_id">)"},
      {"input near miss quiz10", R"(<input name="activity_id" value="quiz10">)",
       R"(<input name="activity_id" value="quiz10">)"},
      {"input tag never closed", R"(<input name="activity_id" value="quiz1")",
       R"(<input name="activity_id" value="quiz1")"},
      {"upper-case tag", R"(<INPUT name="activity_id" value="quiz1">)",
       R"(<INPUT name="activity_id" value="quiz1">)"},
      {"teacher input untouched", R"(<input name="teacher" value="quiz1">)",
       R"(<input name="teacher" value="quiz1">)"},
      {"several on one line with text around",
       "测验 {\"activity_id\": \"quiz1\"} 🙂 {\"activity_id\": \"quiz10\"} "
       "/templates/teach/quiz1/x /templates/teach/quiz1/y",
       "测验 {\"activity_id\": \"quiz2\"} 🙂 {\"activity_id\": \"quiz10\"} "
       "/templates/teach/quiz2/x /templates/teach/quiz2/y"},
      {"nothing to change", "<p>plain page\r\n</p>", "<p>plain page\r\n</p>"},
  };
  // EXPECT_EQ instead of ASSERT_EQ lets every row run even after one fails.
  for (const RewriteCase& test : cases) {
    EXPECT_EQ(rewrite_renamed_activity(test.before, "teach", "quiz1", "quiz2"), test.after)
        << test.label;
  }
}

// A page copied into the activity quiz2 of the site teach.
TEST(CopiedPageAdaptation, RepointsEveryMarker) {
  // Here any teacher or activity value, even an empty one, is replaced, and /templates/ followed
  // by two segments and a slash becomes /templates/teach/quiz2/. In the script row, the quoted
  // pieces around teacher and activity count as those two segments, so the row collapses to a
  // literal link. Unlike in the rename table, an unclosed input tag is rewritten here.
  // Single-quoted properties and inputs with the value before the name still stay unchanged.
  const RewriteCase cases[] = {
      {"teacher property", R"({"teacher": "other"})", R"({"teacher": "teach"})"},
      {"empty teacher property", R"({"teacher":""})", R"({"teacher":"teach"})"},
      {"activity property", R"({"activity_id" : "anything at all"})",
       R"({"activity_id" : "quiz2"})"},
      {"other teacher's link", "/templates/other/quiz1/img/a.png",
       "/templates/teach/quiz2/img/a.png"},
      {"link built in a script", "const url = '/templates/' + teacher + '/' + activity + '/';",
       "const url = '/templates/teach/quiz2/';"},
      {"link with one segment", "/templates/readme.txt", "/templates/readme.txt"},
      {"link without last slash", "/templates/a/b", "/templates/a/b"},
      {"teacher input", R"(<input name="teacher" value="other">)",
       R"(<input name="teacher" value="teach">)"},
      {"activity input", "<input type=hidden name='activity_id' value=''>",
       "<input type=hidden name='activity_id' value='quiz2'>"},
      {"input tag never closed", R"(<input name="activity_id" value="quiz1")",
       R"(<input name="activity_id" value="quiz2")"},
      {"value before name", R"(<input value="other" name="teacher">)",
       R"(<input value="other" name="teacher">)"},
      {"single-quoted property", "{'teacher': 'other'}", "{'teacher': 'other'}"},
      {"worked example",
       "<script>const cfg = {\"teacher\": \"other\", \"activity_id\": \"quiz1\"};</script>\n"
       "<img src=\"/templates/other/quiz1/img/a.png\">\n"
       "<input type=\"hidden\" name=\"teacher\" value=\"other\">",
       "<script>const cfg = {\"teacher\": \"teach\", \"activity_id\": \"quiz2\"};</script>\n"
       "<img src=\"/templates/teach/quiz2/img/a.png\">\n"
       "<input type=\"hidden\" name=\"teacher\" value=\"teach\">"},
  };
  for (const RewriteCase& test : cases) {
    EXPECT_EQ(adapt_copied_page(test.before, "teach", "quiz2"), test.after) << test.label;
  }
}

TEST(PageRewrites, ReplacementTextsAreTakenLiterally) {
  // Replacement texts such as $1, \0 and & must appear verbatim. Names that look like patterns,
  // t.* and a+, must match only themselves, so /templates/tx/aa/ is left unchanged.
  EXPECT_EQ(adapt_copied_page(R"({"activity_id": "a"} /templates/x/y/)", "t$1", "\\0&"),
            R"({"activity_id": "\0&"} /templates/t$1/\0&/)");
  EXPECT_EQ(rewrite_renamed_activity("/templates/t.*/a+/ /templates/tx/aa/", "t.*", "a+", "b"),
            "/templates/t.*/b/ /templates/tx/aa/");
}

TEST(PageRewrites, RefuseTextThatIsNotUtf8) {
  // The bytes 0xFF and 0xFE are never valid in UTF-8, so both functions must throw runtime_error
  // here instead of returning rewritten text.
  const std::string broken = "{\"activity_id\": \"quiz1\"} \xff\xfe";
  EXPECT_THROW(rewrite_renamed_activity(broken, "teach", "quiz1", "quiz2"), std::runtime_error);
  EXPECT_THROW(adapt_copied_page(broken, "teach", "quiz2"), std::runtime_error);
}

TEST(SitePageNames, LastComponentAndHtmlNames) {
  const std::pair<const char*, const char*> components[] = {
      {"unit/quiz1", "quiz1"},  {"quiz1", "quiz1"}, {"unit/quiz1/", "quiz1"},
      {"unit\\quiz1", "quiz1"}, {"/", ""},          {"", ""}};
  for (const auto& [path, last] : components) {
    EXPECT_EQ(teacher_apis::last_component(path), last) << path;
  }
  EXPECT_TRUE(teacher_apis::is_html_file_name("index.html"));
  EXPECT_TRUE(teacher_apis::is_html_file_name("Page.HTML"));
  EXPECT_FALSE(teacher_apis::is_html_file_name("page.htm"));
  EXPECT_FALSE(teacher_apis::is_html_file_name("page.html.txt"));
}

}  // namespace

}  // namespace teacher_apis_test
