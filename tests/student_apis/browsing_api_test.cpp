// Public, shared and student browsing through the real server: which folders each audience is
// offered, what their listings show and hide, and the refusals of each view.

#include <algorithm>
#include <set>

#include "student_api_fixture.h"

namespace student_apis_test {
namespace {

// Metadata objects for make_folder: kPublic opens a folder to anonymous visitors, kShared to other
// teachers. The folders below also use other values for these keys; the tests expect the string
// "false" to count as shared and the number 0 not to.
const Json kPublic = {{"public", true}};
const Json kShared = {{"allowOtherTeachers", true}};

// Collects the string stored under key in each element of list, in the list's order, so a test can
// check the order the server chose; every item must hold a string there or get<std::string>
// throws.
std::vector<std::string> values_of(const Json& list, const char* key) {
  std::vector<std::string> values;
  for (const Json& item : list) values.push_back(item[key].get<std::string>());
  return values;
}

// Same values as values_of but in a set, for checks where the server's order is not under test;
// duplicate values collapse into one.
std::set<std::string> set_of(const Json& list, const char* key) {
  const std::vector<std::string> values = values_of(list, key);
  return {values.begin(), values.end()};
}

// Builds one tree per test on top of the signed-in teach and wang sites: a public chain under
// teach/a, a private folder, hidden and task-copy files beside a page, a renamed subfolder, and
// wang's folders in shared, public and closed states.
class BrowsingApiTest : public StudentApiTest {
 protected:
  void SetUp() override {
    StudentApiTest::SetUp();
    // Without this removal, every folder list expected below would hold one more entry.
    fs::remove_all(site("teach") / "示例活动");  // the delivered sample opens itself to all
    make_folder("teach", "a", {{"public", true}, {"name", "单元A"}});
    // The chain a/b/c/d/e/f has six levels below the site, so the public list is expected to stop
    // at teach/a/b/c/d/e and leave out f.
    make_folder("teach", "a/b/c/d/e/f");
    // An explicit false, so private stays closed even though its sibling a is public.
    make_folder("teach", "private", {{"public", false}});
    make_file("teach", "private/secret.txt");
    make_file("teach", "a/b/page.html");
    // A dot name and a name ending in .task.json sit beside page.html; the public listing must
    // drop both, while the owner's listing keeps them.
    make_file("teach", "a/b/.hidden");
    make_file("teach", "a/b/copy.task.json");
    // sub carries its own display name but no public flag; it is listed publicly under its folder
    // name "sub" through its public ancestor a.
    make_folder("teach", "a/b/sub", {{"name", "改名"}});
    make_folder("teach", "t1", kShared);
    // The string "false" still counts as shared in the shared-folders test, and its title is read
    // back there; the .bak file shows up in the other-teacher view.
    make_folder("wang", "w1", {{"allowOtherTeachers", "false"}, {"title", "共享课"}});
    make_folder("wang", "w1/inner");
    make_file("wang", "w1/.task.json.bak");
    make_folder("wang", "wpublic", kPublic);
    // The number 0 keeps wprivate out of the shared list.
    make_folder("wang", "wprivate", {{"allowOtherTeachers", 0}});
  }
};

// Public folders are teach/a and its descendants to five levels, plus wang/wpublic; private, the
// shared-only t1 and w1, and the sixth level f are all left out.
TEST_F(BrowsingApiTest, PublicFoldersReachFiveLevelsWithTheirOwnMetadata) {
  HttpClient anonymous(server_.port());
  const Json answer = body_of(anonymous.get("/api/public/folders"));
  EXPECT_EQ(answer["success"], true);
  const std::set<std::string> paths = set_of(answer["folders"], "path");
  EXPECT_EQ(paths, (std::set<std::string>{"teach/a", "teach/a/b", "teach/a/b/c", "teach/a/b/c/d",
                                          "teach/a/b/c/d/e", "teach/a/b/sub", "wang/wpublic"}));
  for (const Json& folder : answer["folders"]) {
    if (folder["path"] == "teach/a") {
      // Each entry's meta is that folder's own metadata, not its ancestor's, so teach/a/b, which
      // has none, carries an empty object.
      EXPECT_EQ(folder, Json({{"teacher", "teach"},
                              {"folderName", "a"},
                              {"path", "teach/a"},
                              {"meta", {{"public", true}, {"name", "单元A"}}}}));
    } else if (folder["path"] == "teach/a/b") {
      EXPECT_EQ(folder["meta"], Json::object());
    }
  }
  // The teacher query narrows the list to one site, leaving the single public folder of wang.
  const Json filtered = body_of(anonymous.get("/api/public/folders?teacher=wang"));
  EXPECT_EQ(values_of(filtered["folders"], "path"), std::vector<std::string>{"wang/wpublic"});
}

// The public listing of teach/a/b gives folders first (c, sub), then files (page.html), dropping
// .hidden and copy.task.json.
TEST_F(BrowsingApiTest, PublicContentHidesMetadataAndDotNames) {
  HttpClient anonymous(server_.port());
  const Json answer = body_of(anonymous.get("/api/public/folder-content?path=teach/a/b"));
  ASSERT_EQ(answer["success"], true) << answer.dump();
  EXPECT_EQ(values_of(answer["items"], "name"),
            (std::vector<std::string>{"c", "sub", "page.html"}));
  // Index 1 is sub: a directory reports size 0, its path runs from the site root, and none of its
  // metadata fields appear on the entry.
  const Json& sub = answer["items"][1];
  EXPECT_EQ(sub["type"], "dir");
  EXPECT_EQ(sub["size"], 0);
  EXPECT_EQ(sub["path"], "teach/a/b/sub");
  EXPECT_FALSE(sub.contains("public")) << "no metadata merged";
  EXPECT_EQ(answer["items"][2]["path"], "teach/a/b/page.html");
  // A file's size is its byte count, 1 for the page written here.
  EXPECT_EQ(answer["items"][2]["size"], 1);
}

// Every path that ends up outside a public folder gets the same 403 text, whether reached
// directly, through ../ segments, percent-encoded slashes or backslashes; a site root and a folder
// shared only with teachers are not public either; a missing folder or a file under a public
// folder gives 404.
TEST_F(BrowsingApiTest, PublicContentRefusals) {
  HttpClient anonymous(server_.port());
  const std::vector<std::tuple<std::string, int, std::string>> cases = {
      {"", 400, "缺少路径参数"},
      {"?path=", 400, "缺少路径参数"},
      {"?path=teach/private", 403, "文件夹未公开或无权访问"},
      {"?path=teach/a/../private", 403, "文件夹未公开或无权访问"},
      {"?path=teach/a/b/../../private", 403, "文件夹未公开或无权访问"},
      {"?path=teach%2Fa%2F..%2Fprivate", 403, "文件夹未公开或无权访问"},
      {"?path=teach\\a\\..\\private", 403, "文件夹未公开或无权访问"},
      {"?path=teach", 403, "文件夹未公开或无权访问"},
      {"?path=teach/", 403, "文件夹未公开或无权访问"},
      {"?path=wang/w1", 403, "文件夹未公开或无权访问"},
      {"?path=teach/a/missing", 404, "目录不存在"},
      {"?path=teach/a/b/page.html", 404, "目录不存在"},
  };
  // Each case checks the status and the exact body, with the query printed on failure.
  for (const auto& [query, status, message] : cases) {
    const HttpResponse response = anonymous.get("/api/public/folder-content" + query);
    EXPECT_EQ(response.status, status) << query;
    EXPECT_EQ(body_of(response), Json({{"success", false}, {"message", message}})) << query;
  }
}

// teach is offered wang's shared w1 and its subfolder inner, but not wpublic (public only) nor
// wprivate; its own shared t1 is absent from its own list.
TEST_F(BrowsingApiTest, SharedFoldersLeaveOutTheTeachersOwn) {
  const Json for_teach = body_of(teach_->get("/api/teacher/shared-folders"));
  EXPECT_EQ(values_of(for_teach["folders"], "path"),
            (std::vector<std::string>{"wang/w1", "wang/w1/inner"}));
  EXPECT_EQ(for_teach["folders"][0]["meta"]["title"], "共享课");
  const Json for_wang = body_of(wang_->get("/api/teacher/shared-folders"));
  EXPECT_EQ(values_of(for_wang["folders"], "path"), std::vector<std::string>{"teach/t1"});
  // Asking for one's own site with the teacher filter still yields an empty array.
  EXPECT_EQ(body_of(wang_->get("/api/teacher/shared-folders?teacher=wang"))["folders"],
            Json::array());
  HttpClient anonymous(server_.port());
  EXPECT_EQ(anonymous.get("/api/teacher/shared-folders").status, 401);
}

TEST_F(BrowsingApiTest, TeacherFolderContentOfAnotherSite) {
  const Json shared = body_of(teach_->get("/api/teacher/folder-content?teacher=wang&path=w1"));
  ASSERT_EQ(shared["success"], true) << shared.dump();
  EXPECT_EQ(values_of(shared["items"], "name"),
            (std::vector<std::string>{"inner", ".task.json", ".task.json.bak"}));
  EXPECT_EQ(values_of(shared["items"], "path"),
            (std::vector<std::string>{"w1/inner", "w1/.task.json", "w1/.task.json.bak"}));
  // Missing or empty teacher is 400; the site root and folders not shared, also when reached
  // through ../, are 403; an unknown teacher, a teacher of "..", a path climbing out of the site
  // and an absolute path are all reported as missing with 404.
  const std::vector<std::tuple<std::string, int, std::string>> cases = {
      {"", 400, "缺少教师参数"},
      {"?teacher=&path=w1", 400, "缺少教师参数"},
      {"?teacher=wang", 403, "该文件夹未共享，无权访问"},
      {"?teacher=wang&path=wprivate", 403, "该文件夹未共享，无权访问"},
      {"?teacher=wang&path=w1/../wprivate", 403, "该文件夹未共享，无权访问"},
      {"?teacher=wang&path=missing", 404, "目录不存在"},
      {"?teacher=nobody", 404, "目录不存在"},
      {"?teacher=..&path=teach", 404, "目录不存在"},
      {"?teacher=wang&path=../teach/private", 404, "目录不存在"},
      {"?teacher=wang&path=/etc", 404, "目录不存在"},
  };
  for (const auto& [query, status, message] : cases) {
    const HttpResponse response = teach_->get("/api/teacher/folder-content" + query);
    EXPECT_EQ(response.status, status) << query;
    EXPECT_EQ(body_of(response), Json({{"success", false}, {"message", message}})) << query;
  }
  HttpClient anonymous(server_.port());
  // The route needs a signed-in teacher.
  EXPECT_EQ(anonymous.get("/api/teacher/folder-content?teacher=wang&path=w1").status, 401);
}

// On its own site the owner sees every folder, including private and the shared t1.
TEST_F(BrowsingApiTest, OwnFolderShowsEverythingWithMetadataMerged) {
  const Json root = body_of(teach_->get("/api/teacher/folder-content?teacher=teach"));
  ASSERT_EQ(root["success"], true);
  // Folder entries take their metadata's `name` and sort by it, folders before files.
  EXPECT_EQ(values_of(root["items"], "path"), (std::vector<std::string>{"private", "t1", "a"}));
  // Folder a shows as 单元A, which sorts after "private" and "t1", so it lands at index 2; its
  // metadata fields, such as public, are copied onto the entry.
  EXPECT_EQ(root["items"][2]["name"], "单元A");
  EXPECT_EQ(root["items"][2]["public"], true);
  // Inside a/b the owner also sees .hidden and copy.task.json, and sub under its metadata name 改名.
  const Json inner = body_of(teach_->get("/api/teacher/folder-content?teacher=teach&path=a/b"));
  EXPECT_EQ(set_of(inner["items"], "name"),
            (std::set<std::string>{"c", "改名", "page.html", ".hidden", "copy.task.json"}));
}

// Activities are the top-level folders of the signed-in teacher's site, leaving out data, uploads
// and dot names; ai_website stays, and the loose notes.txt file is not a folder.
TEST_F(BrowsingApiTest, ActivitiesLeaveOutStoresAndHiddenNames) {
  for (const char* name : {"data", "uploads", ".hidden", "ai_website", "lesson1"}) {
    make_folder("wang", name);
  }
  make_file("wang", "notes.txt");
  const Json answer = body_of(wang_->get("/api/teacher/activities"));
  EXPECT_EQ(answer["success"], true);
  // The order of activities is not under test, so the names are sorted before comparing.
  std::vector<std::string> names = answer["activities"].get<std::vector<std::string>>();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"ai_website", "lesson1", "w1", "wprivate", "wpublic"}));
  // A teacher whose site folder is gone gets an empty array rather than an error.
  HttpClient zhao = signed_in_teacher("zhao", kTeacherPassword);
  fs::remove_all(site("zhao"));
  EXPECT_EQ(body_of(zhao.get("/api/teacher/activities"))["activities"], Json::array());
  HttpClient anonymous(server_.port());
  EXPECT_EQ(anonymous.get("/api/teacher/activities").status, 401);
}

// Only teach/open and teach/global are offered to the student: a/nested is flagged too but is not
// a top-level folder, and global opens through the global flag given as 1.
TEST_F(BrowsingApiTest, StudentSeesTheTaskFoldersOpenedByTheirTeacher) {
  make_folder("teach", "open", {{"allowPrivateStudents", true}});
  make_folder("teach", "global", {{"allowGlobalStudents", 1}});
  make_folder("teach", "a/nested", {{"allowPrivateStudents", true}});
  make_folder("teach", "open/sub");
  make_file("teach", "open/index.html");
  make_file("teach", "open/.secret");
  make_file("teach", "open/sub/page.html");
  add_student(*teach_, {{"id", "S1"}, {"name", "小明"}, {"password", "pw"}});
  HttpClient student = signed_in_student("teach", "S1", "pw");

  const Json folders = body_of(student.get("/api/student/accessible-folders"));
  EXPECT_EQ(set_of(folders["folders"], "path"),
            (std::set<std::string>{"teach/open", "teach/global"}));
  // Listing paths carry the teacher prefix, folders come before files, and .secret is dropped.
  const Json open = body_of(student.get("/api/student/folder-content?path=teach/open"));
  EXPECT_EQ(open["currentPath"], "teach/open");
  EXPECT_EQ(values_of(open["items"], "path"),
            (std::vector<std::string>{"teach/open/sub", "teach/open/index.html"}));
  const Json sub = body_of(student.get("/api/student/folder-content?path=teach/open/sub"));
  EXPECT_EQ(values_of(sub["items"], "path"), std::vector<std::string>{"teach/open/sub/page.html"});

  // Closing the folder takes effect at the next request.
  make_folder("teach", "open", {{"allowPrivateStudents", false}});
  // The rewritten metadata closes the folder, and the next read of it is refused with 403.
  EXPECT_EQ(student.get("/api/student/folder-content?path=teach/open").status, 403);
}

// The student route splits its refusals: no path is 400, a bare teacher name is a format error,
// another teacher's folder is 403 even when opened, a closed folder is 403, and a ../ path into a
// closed folder reports 404 rather than 403.
TEST_F(BrowsingApiTest, StudentRoutesRefusals) {
  make_folder("teach", "open", {{"allowPrivateStudents", true}});
  make_folder("teach", "closed");
  make_folder("wang", "wopen", {{"allowPrivateStudents", true}});
  add_student(*teach_, {{"id", "S1"}, {"name", "小明"}, {"password", "pw"}});
  HttpClient student = signed_in_student("teach", "S1", "pw");
  const std::vector<std::tuple<std::string, int, std::string>> cases = {
      {"", 400, "缺少路径参数"},
      {"?path=", 400, "缺少路径参数"},
      {"?path=teach", 400, "路径格式错误"},
      {"?path=wang/wopen", 403, "无权访问其他教师的文件夹"},
      {"?path=teach/closed", 403, "无权访问该文件夹"},
      {"?path=teach/open/../closed", 404, "目录不存在"},
      {"?path=teach/open/missing", 404, "目录不存在"},
  };
  for (const auto& [query, status, message] : cases) {
    const HttpResponse response = student.get("/api/student/folder-content" + query);
    EXPECT_EQ(response.status, status) << query;
    EXPECT_EQ(body_of(response), Json({{"success", false}, {"message", message}})) << query;
  }
  // Whoever else is signed in elsewhere, a client without a student gets 401 from both routes.
  for (HttpClient* client : {teach_.get(), wang_.get()}) {
    for (const char* target :
         {"/api/student/accessible-folders", "/api/student/folder-content?path=teach/open"}) {
      // Teacher clients have no student recorded, so each gets 401 with the 未登录 message.
      const HttpResponse response = client->get(target);
      EXPECT_EQ(response.status, 401) << target;
      EXPECT_EQ(body_of(response)["message"], "未登录");
    }
  }
}

}  // namespace
}  // namespace student_apis_test
