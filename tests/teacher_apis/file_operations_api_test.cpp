/*
 * Drives the teacher file routes over HTTP through the SiteApiTest fixture, with clients signed in
 * as alice, bob or an administrator, and checks each answer against what is left under site(...).
 * Listing, download, delete, batch delete, upload, folder creation, rename, move and copy each get
 * their own test. A path is read relative to the caller's own site unless a teacher field names
 * another site. An empty teacher switches to root mode, where the first path part names the site.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "api_fixture.h"

namespace teacher_apis_test {

namespace {

using FileOperationsApi = SiteApiTest;

// Pulls the name field from each listing entry in order, so a whole listing can be compared as one
// vector.
std::vector<std::string> names_of(const Json& items) {
  std::vector<std::string> names;
  for (const Json& item : items) names.push_back(item["name"]);
  return names;
}

TEST_F(FileOperationsApi, ListingMakesMissingFoldersAndSortsFoldersFirst) {
  // Asking for a folder that does not exist creates it and answers with an empty listing rather
  // than an error.
  HttpResponse answer = alice().get("/api/teacher/files?path=" + encode("new/empty"));
  EXPECT_EQ(body_of(answer),
            Json({{"success", true}, {"items", Json::array()}, {"currentPath", "new/empty"}}));
  EXPECT_TRUE(fs::is_directory(site("alice") / "new" / "empty"));

  // The list folder ends up holding two plain files, a dot file, its own .task.json and two
  // subfolders, one of which carries metadata.
  write(site("alice") / "list" / "b.txt", "12345");
  write(site("alice") / "list" / "A.txt");
  write(site("alice") / "list" / ".hidden");
  // The folder's own .task.json does not appear in the expected listing, though the dot file
  // .hidden does.
  write(site("alice") / "list" / ".task.json", "{\"public\": true}");
  // The subfolder's metadata name replaces the folder name in its entry and its public flag is
  // merged in, while path keeps the real folder name z-folder.
  write(site("alice") / "list" / "z-folder" / ".task.json",
        R"({"name": "显示名", "public": true})");
  fs::create_directories(site("alice") / "list" / "a-folder");
  const Json listing = body_of(alice().get("/api/teacher/files?path=list"));
  // Folders come before files, so the metadata-named z-folder still precedes .hidden.
  EXPECT_EQ(names_of(listing["items"]),
            (std::vector<std::string>{"a-folder", "显示名", ".hidden", "A.txt", "b.txt"}));
  const Json& merged = listing["items"][1];
  EXPECT_EQ(merged["type"], "dir");
  EXPECT_EQ(merged["path"], "list/z-folder");
  EXPECT_EQ(merged["public"], true);
  const Json& file = listing["items"][4];
  EXPECT_EQ(file["size"], 5);
  EXPECT_EQ(file["path"], "list/b.txt");
  // modified is fractional seconds since the epoch of the system clock; the file clock time is
  // converted with to_sys so both sides can be compared exactly.
  EXPECT_TRUE(file["modified"].is_number_float());
  const auto written =
      std::chrono::file_clock::to_sys(fs::last_write_time(site("alice") / "list" / "b.txt"));
  EXPECT_DOUBLE_EQ(file["modified"].get<double>(),
                   std::chrono::duration<double>(written.time_since_epoch()).count());

  // A path that names a file returns that file's own entry instead of a folder listing.
  const Json described = body_of(alice().get("/api/teacher/files?path=list/b.txt"));
  EXPECT_EQ(described["type"], "file");
  EXPECT_EQ(described["name"], "b.txt");
  EXPECT_EQ(described["size"], 5);
  EXPECT_EQ(described["path"], "list/b.txt");
}

TEST_F(FileOperationsApi, RootModeListsSitesAndHidesDotNames) {
  // A dot-named entry in the templates root must not show up among the listed sites.
  write(templates() / ".hidden-root");
  // An empty teacher parameter means root mode, where the administrator lists the templates
  // folder, whose entries are the teacher sites.
  const Json listing = body_of(admin().get("/api/teacher/files?teacher="));
  const std::vector<std::string> names = names_of(listing["items"]);
  EXPECT_NE(std::find(names.begin(), names.end(), "alice"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), ".hidden-root"), names.end());
  // In root mode path starts with the site name, and currentPath echoes it unchanged.
  EXPECT_EQ(body_of(admin().get("/api/teacher/files?teacher=&path=alice"))["currentPath"], "alice");
  // A teacher gets 403 both for root mode and for another teacher's site, each with its own
  // message.
  const HttpResponse refused = alice().get("/api/teacher/files?teacher=");
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(body_of(refused)["message"], "无权访问根目录");
  const HttpResponse other = alice().get("/api/teacher/files?teacher=bob");
  EXPECT_EQ(other.status, 403);
  EXPECT_EQ(body_of(other)["message"], "无权访问其他教师目录");
}

TEST_F(FileOperationsApi, DownloadsOneFileAsAnAttachment) {
  write(site("alice") / "docs" / "讲义.txt", "content");
  const HttpResponse answer =
      alice().get("/api/teacher/files/download?path=" + encode("docs/讲义.txt"));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "content");
  // Only the word attachment is required in Content-Disposition; how the file name is written
  // there is not checked.
  EXPECT_NE(answer.header("Content-Disposition").find("attachment"), std::string::npos);
  // A folder path gets the same 404 as a missing file, so folders cannot be downloaded.
  for (const std::string& target : {std::string("/api/teacher/files/download?path=docs"),
                                    std::string("/api/teacher/files/download?path=missing.txt")}) {
    const HttpResponse missing = alice().get(target);
    EXPECT_EQ(missing.status, 404) << target;
    EXPECT_EQ(body_of(missing)["message"], "文件不存在");
  }
  // Access is checked before the path: x does not exist, yet the answer is 403 rather than 404.
  EXPECT_EQ(alice().get("/api/teacher/files/download?path=x&teacher=").status, 403);
  EXPECT_EQ(body_of(alice().get("/api/teacher/files/download?path=x&teacher=bob"))["message"],
            "无权访问其他教师目录");
  write(site("bob") / "b.txt", "bob's");
  // The administrator reaches the same file either by naming bob's site or in root mode with bob
  // as the first path part.
  EXPECT_EQ(admin().get("/api/teacher/files/download?teacher=bob&path=b.txt").body, "bob's");
  EXPECT_EQ(admin().get("/api/teacher/files/download?teacher=&path=bob/b.txt").body, "bob's");
}

TEST_F(FileOperationsApi, DeleteProtectsOnlyTheOwnSystemFolders) {
  fs::create_directories(site("alice") / "data" / "task");
  write(site("alice") / "data" / "task" / "record.json");
  // data is protected in alice's site: deleting the folder itself is refused, but files inside it
  // can be deleted.
  HttpResponse answer =
      send_json(alice(), "DELETE", "/api/teacher/files", {{"path", "data"}, {"confirm", true}});
  EXPECT_EQ(answer.status, 403);
  EXPECT_EQ(body_of(answer)["message"], "禁止删除系统保护文件夹“data”，您只能删除其中的文件");
  answer = send_json(alice(), "DELETE", "/api/teacher/files",
                     {{"path", "data/task/record.json"}, {"confirm", true}});
  EXPECT_EQ(body_of(answer), Json({{"success", true}, {"message", "删除成功"}}));
  // Without confirm the answer is 400 even for the protected data folder, so confirmation is
  // checked before protection.
  answer = send_json(alice(), "DELETE", "/api/teacher/files", {{"path", "data"}});
  EXPECT_EQ(answer.status, 400);
  EXPECT_EQ(body_of(answer)["message"], "请确认删除操作");
  // Paths that are empty, a dot, or lead back to the site root are reported as missing instead of
  // deleting the site, as the check after the loop shows; confirm given as 1 counts as confirmed.
  for (const Json& path : {Json(""), Json("."), Json("a/.."), Json("missing")}) {
    answer = send_json(alice(), "DELETE", "/api/teacher/files", {{"path", path}, {"confirm", 1}});
    EXPECT_EQ(answer.status, 404) << path;
    EXPECT_EQ(body_of(answer)["message"], "路径不存在");
  }
  EXPECT_TRUE(fs::is_directory(site("alice")));

  // For DELETE the teacher field goes in the JSON body, and the administrator removes a whole
  // folder from bob's site.
  fs::create_directories(site("bob") / "uploads");
  answer = send_json(admin(), "DELETE", "/api/teacher/files",
                     {{"path", "uploads"}, {"confirm", true}, {"teacher", "bob"}});
  EXPECT_EQ(answer.status, 200) << answer.body;
  EXPECT_FALSE(fs::exists(site("bob") / "uploads"));

  // The batch route removes data with everything in it; the protection seen above is not applied
  // on this route.
  answer = post(alice(), "/api/teacher/files/batch-delete", {{"paths", {"data"}}});
  EXPECT_EQ(body_of(answer),
            Json({{"success", true}, {"successCount", 1}, {"errors", Json::array()}}));
  EXPECT_FALSE(fs::exists(site("alice") / "data"));
}

TEST_F(FileOperationsApi, BatchDeleteReportsEveryMissingPath) {
  // Each path that resolves to nothing gets its own path: message error line, including the empty
  // path and one that climbs toward bob's site. success turns false while the status stays 200.
  const HttpResponse answer =
      post(alice(), "/api/teacher/files/batch-delete", {{"paths", {"nope1", "", "../bob"}}});
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(body_of(answer), Json({{"success", false},
                                   {"successCount", 0},
                                   {"errors", {"nope1: 不存在", ": 不存在", "../bob: 不存在"}}}));
  // A body with no paths key is refused with 400 before any path is looked at.
  const HttpResponse empty = post(alice(), "/api/teacher/files/batch-delete", Json::object());
  EXPECT_EQ(empty.status, 400);
  EXPECT_EQ(body_of(empty)["message"], "请选择要删除的路径");
  // bob's site still exists, so the ../bob entry never reached it.
  EXPECT_TRUE(fs::is_directory(site("bob")));
}

TEST_F(FileOperationsApi, UploadsNeverOverwriteAndKeepFolderPaths) {
  const std::vector<FormPart> once = {{"path", "up"}, {"files", "one", "a.png"}};
  EXPECT_EQ(body_of(post_form(alice(), "/api/teacher/upload", once)),
            Json({{"success", true},
                  {"message", "上传完成，成功 1 个，失败 0 个"},
                  {"successCount", 1},
                  {"failCount", 0},
                  {"errors", Json::array()}}));
  // A second upload under the same name keeps the first file and stores the new content as
  // a_1.png.
  const std::vector<FormPart> again = {{"path", "up"}, {"files", "two", "a.png"}};
  EXPECT_EQ(body_of(post_form(alice(), "/api/teacher/upload", again))["successCount"], 1);
  EXPECT_EQ(read(site("alice") / "up" / "a.png"), "one");
  EXPECT_EQ(read(site("alice") / "up" / "a_1.png"), "two");

  // The client file name keeps its folder parts, its spaces become underscores and its leading ..
  // parts are dropped, so climb lands directly in up. An empty name and a name made only of ..
  // parts count as failures.
  const std::vector<FormPart> parts = {{"path", "up"},
                                       {"files", "nested", "unit/img/a b.png"},
                                       {"files", "climb", "../../x.html"},
                                       {"files", "empty", ""},
                                       {"files", "dots", "../.."}};
  const Json answer = body_of(post_form(alice(), "/api/teacher/upload", parts));
  // Two of the four parts are stored and two fail, and errors lists only the failures, in request
  // order.
  EXPECT_EQ(answer["message"], "上传完成，成功 2 个，失败 2 个");
  EXPECT_EQ(answer["errors"], Json({"空文件名", "无效的文件名: ../.."}));
  EXPECT_EQ(read(site("alice") / "up" / "unit" / "img" / "a_b.png"), "nested");
  EXPECT_EQ(read(site("alice") / "up" / "x.html"), "climb");

  // The target folder is created before the request is refused for carrying no files.
  const HttpResponse none = post_form(alice(), "/api/teacher/upload", {{"path", "made/here"}});
  EXPECT_EQ(none.status, 400);
  EXPECT_EQ(body_of(none)["message"], "没有文件");
  EXPECT_TRUE(fs::is_directory(site("alice") / "made" / "here"));
}

TEST_F(FileOperationsApi, FoldersAreBornWithTheirMetadata) {
  // The name is trimmed and the folder is made under path, where empty means the site root. The qa
  // template fills goal, creator comes from the signed-in teacher, and all four access flags start
  // false.
  HttpResponse answer = post(alice(), "/api/teacher/folder",
                             {{"path", ""}, {"name", "  问答  "}, {"template", "qa"}});
  EXPECT_EQ(body_of(answer), Json({{"success", true}, {"message", "文件夹创建成功"}}));
  const Json metadata = common::read_json_file(site("alice") / "问答" / ".task.json");
  EXPECT_EQ(metadata["name"], "问答");
  EXPECT_EQ(metadata["goal"], "提供互动问答功能，记录学生回答");
  EXPECT_EQ(metadata["creator"], "alice");
  for (const char* flag :
       {"public", "allowOtherTeachers", "allowPrivateStudents", "allowGlobalStudents"}) {
    EXPECT_EQ(metadata[flag], false) << flag;
  }
  // Without path the folder goes in the site root; a name already in use is refused.
  answer = post(alice(), "/api/teacher/folder", {{"name", "问答"}});
  EXPECT_EQ(body_of(answer)["message"], "文件夹已存在");
  // A name with slashes creates every level, and the .task.json written in c records the full
  // string as its name.
  answer = post(alice(), "/api/teacher/folder", {{"name", "a/b/c"}});
  EXPECT_TRUE(fs::is_directory(site("alice") / "a" / "b" / "c"));
  EXPECT_EQ(common::read_json_file(site("alice") / "a" / "b" / "c" / ".task.json")["name"],
            "a/b/c");
  // Any name that resolves to the site itself or outside it is refused with 400, and nothing is
  // created in bob's site.
  for (const Json& name : {Json(".."), Json("."), Json("../bob/x"), Json("x/../..")}) {
    answer = post(alice(), "/api/teacher/folder", {{"name", name}});
    EXPECT_EQ(answer.status, 400) << name;
    EXPECT_EQ(body_of(answer)["message"], "无效的路径") << name;
  }
  EXPECT_FALSE(fs::exists(site("bob") / "x"));
  answer = post(alice(), "/api/teacher/folder", {{"name", "   "}});
  EXPECT_EQ(body_of(answer)["message"], "文件夹名称不能为空");

  // In root mode the administrator's path names the site; the folder is created but gets no
  // .task.json.
  answer = post(admin(), "/api/teacher/folder", {{"teacher", ""}, {"path", "bob"}, {"name", "r"}});
  EXPECT_EQ(answer.status, 200);
  EXPECT_TRUE(fs::is_directory(site("bob") / "r"));
  EXPECT_FALSE(fs::exists(site("bob") / "r" / ".task.json"));
  // alice is refused in root mode whatever name she sends.
  answer = post(alice(), "/api/teacher/folder", {{"teacher", ""}, {"name", "r"}});
  EXPECT_EQ(body_of(answer)["message"], "无权操作根目录");
}

TEST_F(FileOperationsApi, RenameKeepsMetadataNameInStep) {
  // Renaming a folder also rewrites the name stored in its .task.json.
  post(alice(), "/api/teacher/folder", {{"name", "old-name"}});
  HttpResponse answer =
      post(alice(), "/api/teacher/rename", {{"path", "old-name"}, {"newName", "新名"}});
  EXPECT_EQ(body_of(answer), Json({{"success", true}, {"message", "重命名成功"}}));
  EXPECT_EQ(common::read_json_file(site("alice") / "新名" / ".task.json")["name"], "新名");
  write(site("alice") / "other.txt");
  struct Case {
    Json body;
    int status;
    const char* message;
  };
  // Separators of either kind are refused, and .. counts as an existing target. Sources that are
  // missing, resolve to the site root or lie outside it give 404. An empty path or missing newName
  // gives 400 before any lookup.
  const Case cases[] = {
      {{{"path", "新名"}, {"newName", "a\\b"}}, 400, "名称不能包含路径分隔符"},
      {{{"path", "新名"}, {"newName", "../bob"}}, 400, "名称不能包含路径分隔符"},
      {{{"path", "新名"}, {"newName", "other.txt"}}, 400, "目标名称已存在"},
      {{{"path", "新名"}, {"newName", ".."}}, 400, "目标名称已存在"},
      {{{"path", "missing"}, {"newName", "x"}}, 404, "路径不存在"},
      {{{"path", "."}, {"newName", "x"}}, 404, "路径不存在"},
      {{{"path", "../bob"}, {"newName", "x"}}, 404, "路径不存在"},
      {{{"path", ""}, {"newName", "x"}}, 400, "缺少参数"},
      {{{"path", "新名"}}, 400, "缺少参数"},
  };
  for (const Case& test : cases) {
    answer = post(alice(), "/api/teacher/rename", test.body);
    EXPECT_EQ(answer.status, test.status) << test.body;
    EXPECT_EQ(body_of(answer)["message"], test.message) << test.body;
  }
  // After all the refusals, the renamed folder and bob's site are untouched.
  EXPECT_TRUE(fs::is_directory(site("alice") / "新名"));
  EXPECT_TRUE(fs::is_directory(site("bob")));
}

TEST_F(FileOperationsApi, MoveAndCopyGiveOneResultPerSource) {
  write(site("alice") / "m" / "x.txt", "x");
  fs::create_directories(site("alice") / "m" / "b");
  // Each source gets its own result in order, and the request still succeeds when some fail. m
  // into itself is refused as parent into child. m/x.txt moved into its own folder finds its name
  // taken and becomes x_1.txt. A source of . resolves to the site root and is reported as missing.
  HttpResponse answer =
      post(alice(), "/api/teacher/move",
           {{"sourcePaths", {"m", "m/x.txt", "missing", "."}}, {"destPath", "m"}});
  EXPECT_EQ(body_of(answer),
            Json({{"success", true},
                  {"results",
                   {{{"path", "m"}, {"success", false}, {"message", "不能将父目录移动到子目录内"}},
                    {{"path", "m/x.txt"}, {"success", true}, {"dest", "x_1.txt"}},
                    {{"path", "missing"}, {"success", false}, {"message", "源路径不存在"}},
                    {{"path", "."}, {"success", false}, {"message", "源路径不存在"}}}}}));
  answer = post(alice(), "/api/teacher/move", {{"sourcePaths", {"m"}}, {"destPath", "m/b"}});
  EXPECT_EQ(body_of(answer)["results"][0]["message"], "不能将父目录移动到子目录内");
  // A missing destination fails the whole request with 404 rather than per source; an empty
  // destination is a missing parameter, while . further down names the site root.
  answer = post(alice(), "/api/teacher/move", {{"sourcePaths", {"m"}}, {"destPath", "nowhere"}});
  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(body_of(answer)["message"], "目标目录不存在");
  answer = post(alice(), "/api/teacher/move", {{"sourcePaths", {"m"}}, {"destPath", ""}});
  EXPECT_EQ(body_of(answer)["message"], "缺少参数");

  // Copying m into its own child is allowed and the copy keeps the name m; it does not contain
  // itself, so there is no m/b/m/b/m.
  answer = post(alice(), "/api/teacher/copy", {{"sourcePaths", {"m"}}, {"destPath", "m/b"}});
  EXPECT_EQ(body_of(answer)["results"][0], Json({{"path", "m"}, {"success", true}, {"dest", "m"}}));
  EXPECT_EQ(read(site("alice") / "m" / "b" / "m" / "x_1.txt"), "x");
  EXPECT_FALSE(fs::exists(site("alice") / "m" / "b" / "m" / "b" / "m"));
  answer = post(alice(), "/api/teacher/copy", {{"sourcePaths", {"m/x_1.txt"}}, {"destPath", "m"}});
  // The counter goes after the whole stem, so a copy of x_1.txt is x_1_1.txt, not x_2.txt.
  EXPECT_EQ(body_of(answer)["results"][0]["dest"], "x_1_1.txt");
  // Copy leaves the source file in place.
  EXPECT_EQ(read(site("alice") / "m" / "x_1.txt"), "x");
  // Moving to . puts the file in the site root under its own name, since nothing there clashes.
  answer =
      post(alice(), "/api/teacher/move", {{"sourcePaths", {"m/x_1_1.txt"}}, {"destPath", "."}});
  EXPECT_EQ(body_of(answer)["results"][0]["dest"], "x_1_1.txt");
  EXPECT_TRUE(fs::exists(site("alice") / "x_1_1.txt"));
}

}  // namespace

}  // namespace teacher_apis_test
