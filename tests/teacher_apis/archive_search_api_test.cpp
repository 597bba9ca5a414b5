/*
 * Drives three routes through the running server as alice: download-zip, which packs chosen
 * entries of her site into the response body; extract, which unpacks an archive of the site beside
 * itself or into a target folder; and search, which matches entry names. Each test first writes
 * files straight into her site on disk. It then checks the archive read back, the files on disk,
 * or the status and message of each refused request. Because the suite shares one server, each
 * test keeps to its own top folder (z, ex, s).
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "api_fixture.h"
#include "zip_test_support.h"

namespace teacher_apis_test {

namespace {

using ArchiveSearchApi = SiteApiTest;
using Entries = std::vector<std::pair<std::string, std::string>>;

// The entries of a downloaded archive, sorted.
Entries archive_entries(const HttpResponse& answer, const fs::path& scratch) {
  // The response body holds the raw archive bytes; they go to a scratch file because read_zip
  // reads from a path, and sorting removes any dependence on entry order.
  test_support::write_text_file(scratch, answer.body);
  Entries entries = read_zip(scratch);
  std::sort(entries.begin(), entries.end());
  return entries;
}

// True once the folder is empty (the server removes an archive right after sending it).
bool becomes_empty(const fs::path& folder) {
  // Polls up to 100 times, 20 ms apart, about two seconds in all, since removal may finish after
  // the client already has the body.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (fs::is_empty(folder)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST_F(ArchiveSearchApi, PacksSelectedEntriesAndLeavesNothingBehind) {
  write(site("alice") / "z" / "unit1" / "a.html", "A");
  write(site("alice") / "z" / "unit1" / "img" / "b.png", "B");
  write(site("alice") / "z" / "other" / "notes.txt", "N");
  const HttpResponse answer =
      post(alice(), "/api/teacher/download-zip",
           {{"paths", {"z/unit1", "z/other/notes.txt", "missing"}}, {"zipName", "课件.zip"}});
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.header("Content-Type"), "application/zip");
  EXPECT_NE(answer.header("Content-Disposition").find("attachment"), std::string::npos);
  EXPECT_EQ(archive_entries(answer, server().outside() / "got.zip"),
            (Entries{{"notes.txt", "N"}, {"unit1/a.html", "A"}, {"unit1/img/b.png", "B"}}));
  EXPECT_TRUE(becomes_empty(temporary_area()));

  // Neither path resolves to an entry in alice's site, yet the route still answers 200 with an
  // archive of no entries, and its temporary file is still removed.
  const HttpResponse empty =
      post(alice(), "/api/teacher/download-zip", {{"paths", {"missing", "../bob"}}});
  ASSERT_EQ(empty.status, 200);
  EXPECT_EQ(archive_entries(empty, server().outside() / "empty.zip"), Entries{});
  EXPECT_TRUE(becomes_empty(temporary_area()));

  const HttpResponse none = post(alice(), "/api/teacher/download-zip", {{"paths", Json::array()}});
  EXPECT_EQ(none.status, 400);
  EXPECT_EQ(body_of(none)["message"], "请选择要打包的路径");
  // Naming another teacher is refused even though path "x" is not checked for existence first.
  EXPECT_EQ(body_of(post(alice(), "/api/teacher/download-zip",
                         {{"paths", {"x"}}, {"teacher", "bob"}}))["message"],
            "无权操作其他教师目录");
}

TEST_F(ArchiveSearchApi, ExtractsBesideTheArchiveAndConfinesEntries) {
  fs::create_directories(site("alice") / "ex");
  write_zip(site("alice") / "ex" / "pack.ZIP",
            {{"../../evil.html", "E"}, {"d/", ""}, {"d/page.html", "P"}});
  // Without targetPath the archive unpacks into the folder that holds it. The uppercase .ZIP
  // suffix is accepted, the climbing entry lands at its last name inside ex, and "d/" becomes a
  // folder.
  HttpResponse answer = post(alice(), "/api/teacher/extract", {{"zipPath", "ex/pack.ZIP"}});
  EXPECT_EQ(body_of(answer), Json({{"success", true}, {"message", "解压成功"}}));
  EXPECT_EQ(read(site("alice") / "ex" / "evil.html"), "E");
  EXPECT_EQ(read(site("alice") / "ex" / "d" / "page.html"), "P");
  EXPECT_TRUE(fs::exists(site("alice") / "ex" / "pack.ZIP"));
  EXPECT_FALSE(fs::exists(templates() / "evil.html"));

  // An empty targetPath means the top of alice's site, so evil.html lands there.
  answer = post(alice(), "/api/teacher/extract", {{"zipPath", "ex/pack.ZIP"}, {"targetPath", ""}});
  EXPECT_EQ(read(site("alice") / "evil.html"), "E");

  write(site("alice") / "ex" / "a.rar", "rar");
  write(site("alice") / "ex" / "broken.zip", "not a zip");
  struct Case {
    Json body;
    int status;
    std::string message;
  };
  // A rar file, a missing file and a folder share one 404 message. A target outside the site
  // ("../bob") is reported as missing, not refused. The teacher field gets 403 whether it is empty
  // or names bob.
  const Case cases[] = {
      {{{"targetPath", "ex"}}, 400, "缺少ZIP文件路径"},
      {{{"zipPath", "ex/a.rar"}}, 404, "ZIP文件不存在或格式错误"},
      {{{"zipPath", "ex/missing.zip"}}, 404, "ZIP文件不存在或格式错误"},
      {{{"zipPath", "ex"}}, 404, "ZIP文件不存在或格式错误"},
      {{{"zipPath", "ex/pack.ZIP"}, {"targetPath", "nowhere"}}, 404, "目标目录不存在"},
      {{{"zipPath", "ex/pack.ZIP"}, {"targetPath", "../bob"}}, 404, "目标目录不存在"},
      {{{"zipPath", "ex/pack.ZIP"}, {"teacher", ""}}, 403, "无权操作根目录"},
      {{{"zipPath", "ex/pack.ZIP"}, {"teacher", "bob"}}, 403, "无权操作其他教师目录"},
  };
  for (const Case& test : cases) {
    answer = post(alice(), "/api/teacher/extract", test.body);
    EXPECT_EQ(answer.status, test.status) << test.body;
    EXPECT_EQ(body_of(answer)["message"], test.message) << test.body;
  }
  // broken.zip passes the name and existence checks, so the failure comes from unpacking itself:
  // 500, with the extraction error after a fixed prefix.
  answer = post(alice(), "/api/teacher/extract", {{"zipPath", "ex/broken.zip"}});
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(body_of(answer)["message"].get<std::string>().rfind("解压失败: ", 0), 0u);
}

TEST_F(ArchiveSearchApi, SearchFindsNamesFoldersFirst) {
  write(site("alice") / "s" / "quiz.html");
  write(site("alice") / "s" / "Quiz-2" / "index.html");
  write(site("alice") / "s" / "deeper" / "QUIZ.txt");
  // Matching ignores case, so "QUIZ" finds all three entries, named relative to the searched
  // folder s. The folder comes first, and the expected list also fixes the order of the two files.
  Json answer = body_of(alice().get("/api/teacher/search?keyword=QUIZ&path=s"));
  ASSERT_EQ(answer.value("success", false), true) << answer.dump();
  std::vector<std::string> paths;
  for (const Json& result : answer["results"]) paths.push_back(result["path"]);
  EXPECT_EQ(paths, (std::vector<std::string>{"Quiz-2", "quiz.html", "deeper/QUIZ.txt"}));
  const Json& first = answer["results"][0];
  EXPECT_EQ(first["type"], "dir");
  // Both sides are canonical paths, so a linked temporary folder resolves alike on each.
  EXPECT_EQ(fs::path(first["full_path"].get<std::string>()),
            fs::canonical(site("alice") / "s" / "Quiz-2"));

  // The spaces around the keyword are trimmed. With scope=all the whole site is searched, so paths
  // become relative to its top, as in s/deeper/QUIZ.txt.
  answer = body_of(alice().get("/api/teacher/search?keyword=%20quiz%20&scope=all"));
  paths.clear();
  for (const Json& result : answer["results"]) paths.push_back(result["path"]);
  EXPECT_NE(std::find(paths.begin(), paths.end(), "s/deeper/QUIZ.txt"), paths.end());

  struct Case {
    std::string target;
    int status;
    std::string message;
  };
  // A keyword of one space trims to nothing. "..%2Fbob" decodes to "../bob" and is reported as a
  // missing folder rather than refused.
  const Case cases[] = {
      {"/api/teacher/search?keyword=%20", 400, "请输入搜索关键词"},
      {"/api/teacher/search?keyword=a&teacher=", 403, "无权搜索根目录"},
      {"/api/teacher/search?keyword=a&teacher=bob", 403, "无权搜索其他教师目录"},
      {"/api/teacher/search?keyword=a&path=missing", 404, "当前目录不存在"},
      {"/api/teacher/search?keyword=a&path=..%2Fbob", 404, "当前目录不存在"},
  };
  for (const Case& test : cases) {
    const HttpResponse refused = alice().get(test.target);
    EXPECT_EQ(refused.status, test.status) << test.target;
    EXPECT_EQ(body_of(refused)["message"], test.message) << test.target;
  }
  // The administrator may search with the empty teacher alice is refused and gets results. A
  // teacher of ".." yields an empty list.
  answer = body_of(admin().get("/api/teacher/search?keyword=quiz&teacher=&scope=all"));
  EXPECT_FALSE(answer["results"].empty());
  answer = body_of(admin().get("/api/teacher/search?keyword=quiz&teacher=..&scope=all"));
  EXPECT_EQ(answer["results"], Json::array());
}

}  // namespace

}  // namespace teacher_apis_test
