/*
 * Drives the update-activity-id and copy-page-adapt endpoints over HTTP through the SiteApiTest
 * fixture, signed in as alice, bob, an administrator or nobody. The first rewrites activity
 * markers in the HTML pages under a folder that has already been renamed, and reports how many
 * files changed. The second copies one page into an activity folder under a free name, adapting
 * its teacher and activity markers to the target. Each refusal is checked by exact status and JSON
 * body, and files are read back to show what was or was not written.
 */
#include <gtest/gtest.h>

#include "api_fixture.h"

namespace teacher_apis_test {

namespace {

using PageRewriteApi = SiteApiTest;

// A page of the activity quiz1 of alice's site, with every kind of marker and its near misses.
const std::string kQuizPage =
    "<script>const cfg = {\"teacher\": \"alice\", \"activity_id\": \"quiz1\"};\n"
    "const other = {\"activity_id\": \"quiz10\"};</script>\n"
    "<img src=\"/templates/alice/quiz1/img/a.png\"><a href=\"/templates/alice/quiz1x/\">x</a>\n"
    "<input type=\"hidden\" name=\"activity_id\" value=\"quiz1\">\n"
    "<input value=\"quiz1\" name=\"activity_id\">\n";

// Expected text after renaming quiz1 to quiz2. The activity_id value quiz1, the
// /templates/alice/quiz1/ segment and the hidden input whose name precedes its value all change.
// quiz10, quiz1x and the input with value before name stay, so matches are exact and depend on
// attribute order.
const std::string kQuizPageRenamed =
    "<script>const cfg = {\"teacher\": \"alice\", \"activity_id\": \"quiz2\"};\n"
    "const other = {\"activity_id\": \"quiz10\"};</script>\n"
    "<img src=\"/templates/alice/quiz2/img/a.png\"><a href=\"/templates/alice/quiz1x/\">x</a>\n"
    "<input type=\"hidden\" name=\"activity_id\" value=\"quiz2\">\n"
    "<input value=\"quiz1\" name=\"activity_id\">\n";

// Builds the whole body an endpoint must answer with; comparing whole bodies also shows that no
// other keys are sent.
Json message(bool success, const std::string& text) {
  return Json({{"success", success}, {"message", text}});
}

TEST_F(PageRewriteApi, RenamedActivityPagesAreRewritten) {
  const fs::path unit = site("alice") / "unit";
  fs::create_directories(unit / "quiz1");
  // Both folders exist, because the endpoint refuses unless the rename is already done; pages are
  // searched under the new folder unit/quiz2.
  write(unit / "quiz2" / "index.html", kQuizPage);
  // A nested page with an upper-case extension and JSON without a space after the colon is still
  // rewritten, so the walk is recursive and the extension test ignores case.
  write(unit / "quiz2" / "deep" / "more" / "Page.HTML", R"({"activity_id":"quiz1"})");
  write(unit / "quiz2" / "plain.html", "<p>nothing to change</p>");
  // notes.txt holds a marker but is not HTML, and quiz1/old.html lies in the old folder, so
  // neither is touched.
  write(unit / "quiz2" / "notes.txt", R"({"activity_id": "quiz1"})");
  write(unit / "quiz1" / "old.html", R"({"activity_id": "quiz1"})");

  const HttpResponse answer = post(alice(), "/api/teacher/update-activity-id",
                                   {{"oldPath", "unit/quiz1"}, {"newName", "quiz2"}});
  EXPECT_EQ(answer.status, 200) << answer.body;
  // Only files whose text changed are counted: the 2 are index.html and Page.HTML, while
  // plain.html has no marker and is left out.
  EXPECT_EQ(body_of(answer), message(true, "已更新 2 个 HTML 文件的活动ID"));
  EXPECT_EQ(read(unit / "quiz2" / "index.html"), kQuizPageRenamed);
  EXPECT_EQ(read(unit / "quiz2" / "deep" / "more" / "Page.HTML"), R"({"activity_id":"quiz2"})");
  EXPECT_EQ(read(unit / "quiz2" / "plain.html"), "<p>nothing to change</p>");
  EXPECT_EQ(read(unit / "quiz2" / "notes.txt"), R"({"activity_id": "quiz1"})");
  EXPECT_EQ(read(unit / "quiz1" / "old.html"), R"({"activity_id": "quiz1"})");

  // Done again, nothing is left to change.
  EXPECT_EQ(body_of(post(alice(), "/api/teacher/update-activity-id",
                         {{"oldPath", "unit/quiz1/"}, {"newName", "quiz2"}, {"teacher", "alice"}})),
            message(true, "已更新 0 个 HTML 文件的活动ID"));
}

// bob's new folder holds one rewritable page, one page with an invalid byte, and a file link and a
// folder link that both point outside the site; only good.html is rewritten and the run still
// succeeds.
TEST_F(PageRewriteApi, UnreadablePagesAndLinksAreSkipped) {
  fs::create_directories(site("bob") / "old");
  write(site("bob") / "new" / "good.html", R"({"activity_id": "old"})");
  // The trailing 0xff byte is not valid UTF-8, so reading this page fails and it must stay byte
  // for byte as written.
  write(site("bob") / "new" / "broken.html", "{\"activity_id\": \"old\"} \xff");
  write(server().outside() / "elsewhere.html", R"({"activity_id": "old"})");
  fs::create_symlink(server().outside() / "elsewhere.html", site("bob") / "new" / "link.html");
  fs::create_directory_symlink(server().outside(), site("bob") / "new" / "outside");

  const HttpResponse answer =
      post(bob(), "/api/teacher/update-activity-id", {{"oldPath", "old"}, {"newName", "new"}});
  EXPECT_EQ(body_of(answer), message(true, "已更新 1 个 HTML 文件的活动ID")) << answer.body;
  EXPECT_EQ(read(site("bob") / "new" / "good.html"), R"({"activity_id": "new"})");
  EXPECT_EQ(read(site("bob") / "new" / "broken.html"), "{\"activity_id\": \"old\"} \xff");
  // The linked file outside keeps its marker and link.html is still a link, so links are neither
  // followed nor replaced by a rewritten copy.
  EXPECT_EQ(read(server().outside() / "elsewhere.html"), R"({"activity_id": "old"})");
  EXPECT_TRUE(fs::is_symlink(site("bob") / "new" / "link.html"));
  // The failure is written to the server's output with the page's full path; only the text up to
  // the reason is matched.
  const std::string expected_log =
      "⚠️ 更新文件 " + (site("bob") / "new" / "broken.html").string() + " 失败: ";
  EXPECT_NE(server().output().find(expected_log), std::string::npos) << server().output();
}

// With teacher bob an administrator works inside bob's site. With an empty teacher the paths are
// taken from templates/, so oldPath begins with the site name.
TEST_F(PageRewriteApi, AdministratorsRewriteOtherSitesAndRootMode) {
  fs::create_directories(site("bob") / "a1");
  // The page has no teacher marker, yet its /templates/bob/a1/ link is rewritten, so the teacher
  // in links comes from the site being worked on.
  write(site("bob") / "a2" / "index.html", "/templates/bob/a1/x.png {\"activity_id\": \"a1\"}");
  EXPECT_EQ(body_of(post(admin(), "/api/teacher/update-activity-id",
                         {{"oldPath", "a1"}, {"newName", "a2"}, {"teacher", "bob"}})),
            message(true, "已更新 1 个 HTML 文件的活动ID"));
  EXPECT_EQ(read(site("bob") / "a2" / "index.html"),
            "/templates/bob/a2/x.png {\"activity_id\": \"a2\"}");

  // Root mode: paths start with the site, whose teacher the links name.
  fs::create_directories(site("bob") / "b1");
  write(site("bob") / "b2" / "index.html", "/templates/bob/b1/x.png");
  EXPECT_EQ(body_of(post(admin(), "/api/teacher/update-activity-id",
                         {{"oldPath", "bob/b1"}, {"newName", "b2"}, {"teacher", ""}})),
            message(true, "已更新 1 个 HTML 文件的活动ID"));
  // In root mode bob, the first component of oldPath, is the teacher whose links are rewritten.
  EXPECT_EQ(read(site("bob") / "b2" / "index.html"), "/templates/bob/b2/x.png");
}

// Each refusal answers success false with a fixed message. Paths that leave the site get the same
// status and message as missing ones, and a teacher may name neither another site nor root mode.
TEST_F(PageRewriteApi, RenameRefusals) {
  fs::create_directories(site("alice") / "r1");
  fs::create_directories(site("alice") / "file.html.d");
  write(site("alice") / "afile.txt");
  fs::create_directories(site("bob") / "target");
  struct Case {
    const char* label;
    HttpClient* client;
    Json body;
    int status;
    std::string message;
  };
  // A client with no signed-in session, used for the 401 row.
  HttpClient nobody = anonymous();
  const Case cases[] = {
      {"signed out", &nobody, {{"oldPath", "r1"}, {"newName", "r2"}}, 401, "未登录"},
      {"other site",
       &alice(),
       {{"oldPath", "r1"}, {"newName", "r2"}, {"teacher", "bob"}},
       403,
       "无权操作其他教师目录"},
      {"root mode by a teacher",
       &alice(),
       {{"oldPath", "r1"}, {"newName", "r2"}, {"teacher", ""}},
       403,
       "无权操作其他教师目录"},
      {"old folder gone",
       &alice(),
       {{"oldPath", "gone"}, {"newName", "r1"}},
       404,
       "原文件夹不存在"},
      {"old path is a file",
       &alice(),
       {{"oldPath", "afile.txt"}, {"newName", "r1"}},
       404,
       "原文件夹不存在"},
      {"old path leaves the site",
       &alice(),
       {{"oldPath", "../bob/target"}, {"newName", "r1"}},
       404,
       "原文件夹不存在"},
      {"new folder missing",
       &alice(),
       {{"oldPath", "r1"}, {"newName", "r2"}},
       400,
       "新文件夹不存在，请先完成重命名"},
      {"new name is a file",
       &alice(),
       {{"oldPath", "r1"}, {"newName", "afile.txt"}},
       400,
       "新文件夹不存在，请先完成重命名"},
      {"new name leaves the site",
       &alice(),
       {{"oldPath", "r1"}, {"newName", "../../bob/target"}},
       400,
       "新文件夹不存在，请先完成重命名"},
      {"new name is the site itself",
       &alice(),
       {{"oldPath", "r1"}, {"newName", ".."}},
       400,
       "新文件夹不存在，请先完成重命名"},
  };
  // The label is streamed with each check so a failing row can be found in the output.
  for (const Case& test : cases) {
    const HttpResponse answer = post(*test.client, "/api/teacher/update-activity-id", test.body);
    EXPECT_EQ(answer.status, test.status) << test.label << ": " << answer.body;
    EXPECT_EQ(body_of(answer), message(false, test.message)) << test.label;
  }
}

// Two copies of src/index.html go into lesson/quiz2, which already has an index.html, so they must
// land as index_1.html and then index_2.html, each adapted in the same way.
TEST_F(PageRewriteApi, CopiedPagesAreAdaptedUnderFreeNames) {
  write(site("alice") / "src" / "index.html",
        "<script>const cfg = {\"teacher\": \"other\", \"activity_id\": \"quiz1\"};</script>\n"
        "<img src=\"/templates/other/quiz1/img/a.png\">\n"
        "<input type=\"hidden\" name=\"teacher\" value=\"other\">\n"
        "<input value=\"other\" name=\"teacher\">");
  // The teacher becomes alice and the activity becomes quiz2, the target folder's name, in the
  // script, the link and the hidden input whose name comes first. The input with its value before
  // its name keeps other.
  const std::string adapted =
      "<script>const cfg = {\"teacher\": \"alice\", \"activity_id\": \"quiz2\"};</script>\n"
      "<img src=\"/templates/alice/quiz2/img/a.png\">\n"
      "<input type=\"hidden\" name=\"teacher\" value=\"alice\">\n"
      "<input value=\"other\" name=\"teacher\">";
  write(site("alice") / "lesson" / "quiz2" / "index.html", "already here");
  const Json body = {{"sourcePath", "src/index.html"}, {"targetFolder", "lesson/quiz2"}};
  const std::string expected_names[] = {"index_1.html", "index_2.html"};
  for (const std::string& expected : expected_names) {
    const HttpResponse answer = post(alice(), "/api/teacher/copy-page-adapt", body);
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(body_of(answer),
              Json({{"success", true}, {"message", "复制并适配成功"}, {"newFile", expected}}));
    EXPECT_EQ(read(site("alice") / "lesson" / "quiz2" / expected), adapted);
  }
  EXPECT_EQ(read(site("alice") / "lesson" / "quiz2" / "index.html"), "already here");
  // Exactly three entries means the two copies plus the untouched index.html, with nothing else
  // left beside them.
  EXPECT_EQ(tree(site("alice") / "lesson" / "quiz2").size(), 3u) << "no staging file is left";

  // An administrator copying within bob's site, then in root mode across sites.
  write(site("bob") / "p" / "page.html", "{\"teacher\": \"\"} /templates/x/y/z.js");
  fs::create_directories(site("bob") / "q");
  EXPECT_EQ(
      body_of(post(admin(), "/api/teacher/copy-page-adapt",
                   {{"sourcePath", "p/page.html"}, {"targetFolder", "q"}, {"teacher", "bob"}}))
          .value("newFile", ""),
      "page.html");
  // The empty teacher value is filled with bob. The link's two segments after /templates/ become
  // bob and q, whatever they held before.
  EXPECT_EQ(read(site("bob") / "q" / "page.html"), "{\"teacher\": \"bob\"} /templates/bob/q/z.js");
  fs::create_directories(site("teach") / "mine");
  // In root mode sourcePath and targetFolder both start with a site name. The page takes teach,
  // the target's site, as its teacher, and the trailing slash on the target is accepted.
  EXPECT_EQ(body_of(post(admin(), "/api/teacher/copy-page-adapt",
                         {{"sourcePath", "bob/p/page.html"},
                          {"targetFolder", "teach/mine/"},
                          {"teacher", ""}}))
                .value("newFile", ""),
            "page.html");
  EXPECT_EQ(read(site("teach") / "mine" / "page.html"),
            "{\"teacher\": \"teach\"} /templates/teach/mine/z.js");
}

// Copy refusals are matched by the start of the message, since the 500 answer carries the read
// error after a fixed prefix.
TEST_F(PageRewriteApi, CopyRefusals) {
  write(site("alice") / "c" / "page.html", "x");
  // 0xc3 opens a two-byte UTF-8 sequence that 0x28 cannot continue, so this source cannot be read
  // as text.
  write(site("alice") / "c" / "broken.html", "\xc3\x28");
  fs::create_directories(site("alice") / "t");
  write(site("bob") / "secret.html", "x");
  struct Case {
    const char* label;
    HttpClient* client;
    Json body;
    int status;
    std::string message;  // the start of the message
  };
  HttpClient nobody = anonymous();
  const Case cases[] = {
      {"signed out",
       &nobody,
       {{"sourcePath", "c/page.html"}, {"targetFolder", "t"}},
       401,
       "未登录"},
      {"other site",
       &alice(),
       {{"sourcePath", "c/page.html"}, {"targetFolder", "t"}, {"teacher", "bob"}},
       403,
       "无权操作其他教师目录"},
      {"missing source",
       &alice(),
       {{"sourcePath", "c/none.html"}, {"targetFolder", "t"}},
       404,
       "源文件不存在"},
      {"source is a folder",
       &alice(),
       {{"sourcePath", "c"}, {"targetFolder", "t"}},
       404,
       "源文件不存在"},
      {"source leaves the site",
       &alice(),
       {{"sourcePath", "../bob/secret.html"}, {"targetFolder", "t"}},
       404,
       "源文件不存在"},
      {"missing target",
       &alice(),
       {{"sourcePath", "c/page.html"}, {"targetFolder", "none"}},
       404,
       "目标任务文件夹不存在"},
      {"target is a file",
       &alice(),
       {{"sourcePath", "c/page.html"}, {"targetFolder", "c/page.html"}},
       404,
       "目标任务文件夹不存在"},
      {"target leaves the site",
       &alice(),
       {{"sourcePath", "c/page.html"}, {"targetFolder", "../bob"}},
       404,
       "目标任务文件夹不存在"},
      {"source not UTF-8",
       &alice(),
       {{"sourcePath", "c/broken.html"}, {"targetFolder", "t"}},
       500,
       "读取源文件失败: "},
  };
  for (const Case& test : cases) {
    const HttpResponse answer = post(*test.client, "/api/teacher/copy-page-adapt", test.body);
    EXPECT_EQ(answer.status, test.status) << test.label << ": " << answer.body;
    const Json body = body_of(answer);
    // The default true makes a body with no success key fail this check.
    EXPECT_EQ(body.value("success", true), false) << test.label;
    // rfind from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(body.value("message", "").rfind(test.message, 0), 0u)
        << test.label << ": " << answer.body;
  }
  // No refusal, the 500 one included, leaves a file in t, and bob's page is still in place.
  EXPECT_TRUE(fs::is_empty(site("alice") / "t"));
  EXPECT_EQ(tree(site("bob")).count("secret.html"), 1u);
}

// Raw bodies are sent with a JSON content type. A body that is not a JSON object gives a bare 400
// without a success key. Missing, empty or null values give the missing-parameter message, and
// values of the wrong type give the type message.
TEST_F(PageRewriteApi, MalformedBodiesAreRefused) {
  struct Case {
    const char* label;
    const char* target;
    std::string body;
    std::string message;  // empty: a bare 400
  };
  const char* rename = "/api/teacher/update-activity-id";
  const char* copy = "/api/teacher/copy-page-adapt";
  const Case cases[] = {
      {"rename: list body", rename, R"(["oldPath", "newName"])", ""},
      {"rename: broken JSON", rename, R"({"oldPath": "a",)", ""},
      {"rename: empty object", rename, "{}", "缺少参数"},
      {"rename: no new name", rename, R"({"oldPath": "a"})", "缺少参数"},
      {"rename: empty old path", rename, R"({"oldPath": "", "newName": "b"})", "缺少参数"},
      {"rename: null new name", rename, R"({"oldPath": "a", "newName": null})", "缺少参数"},
      {"rename: number old path", rename, R"({"oldPath": 5, "newName": "b"})", "参数类型错误"},
      {"rename: object new name", rename, R"({"oldPath": "a", "newName": {"x": 1}})",
       "参数类型错误"},
      {"rename: list teacher", rename, R"({"oldPath": "a", "newName": "b", "teacher": ["alice"]})",
       "参数类型错误"},
      {"copy: list body", copy, R"([{"sourcePath": "a"}])", ""},
      {"copy: text body", copy, R"("a")", ""},
      {"copy: empty object", copy, "{}", "缺少参数"},
      {"copy: no target", copy, R"({"sourcePath": "a.html"})", "缺少参数"},
      {"copy: list source", copy, R"({"sourcePath": ["a.html"], "targetFolder": "t"})",
       "参数类型错误"},
      {"copy: boolean target", copy, R"({"sourcePath": "a.html", "targetFolder": true})",
       "参数类型错误"},
      {"copy: number teacher", copy,
       R"({"sourcePath": "a.html", "targetFolder": "t", "teacher": 1})", "参数类型错误"},
  };
  for (const Case& test : cases) {
    // The body text goes out unchanged, so broken JSON reaches the server as written.
    const HttpResponse answer =
        alice().request("POST", test.target, test.body, {{"Content-Type", "application/json"}});
    EXPECT_EQ(answer.status, 400) << test.label << ": " << answer.body;
    if (test.message.empty()) {
      EXPECT_FALSE(body_of(answer).contains("success")) << test.label << ": " << answer.body;
    } else {
      EXPECT_EQ(body_of(answer), message(false, test.message)) << test.label;
    }
  }
}

}  // namespace

}  // namespace teacher_apis_test
