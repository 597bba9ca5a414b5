// Clean-up by the signed-in teacher against the real server: deleting chosen records with their
// uploads, the task folder list, and deleting a whole task folder.

#include <gtest/gtest.h>

#include "submission_test_support.h"

namespace submission_tests {
namespace {

// Password of "other", a plain teacher added once for the suite; teach is the administrator.
const char* const other_password = "other-pass-1";

class CleanupApi : public ::testing::Test {
 protected:
  // One server serves the whole suite, so each test uses its own activity names to keep its
  // records apart.
  static void SetUpTestSuite() {
    server_ = new ServerProcess();
    ASSERT_TRUE(server_->start()) << server_->output();
    add_teacher(*server_, "other", other_password, "teacher");
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  HttpClient client() const { return HttpClient(server_->port()); }
  // Each call makes a new client and signs in again; the client is returned even when sign-in
  // fails.
  HttpClient signed_in(const std::string& username, const std::string& password) const {
    HttpClient http = client();
    EXPECT_TRUE(sign_in_teacher(http, username, password)) << username;
    return http;
  }
  HttpClient teach() const { return signed_in("teach", test_support::kDefaultTeacherPassword); }
  HttpClient other() const { return signed_in("other", other_password); }
  fs::path site(const std::string& teacher) const {
    return server_->home() / "templates" / teacher;
  }

  // Submits one record with one upload to teacher/activity; gives {record name, saved name}.
  std::pair<std::string, std::string> submit_with_file(const std::string& teacher,
                                                       const std::string& activity) {
    // The upload is posted without signing in. The answer's filename is then used to read the
    // stored record and take the saved name of its single file.
    HttpClient http = client();
    MultipartBody body;
    body.field("teacher", teacher).field("activity_id", activity).field("student_id", "1");
    body.file("files", "a.png", "bytes");
    const HttpResponse response = post_multipart(http, body);
    EXPECT_EQ(response.status, 201) << response.body;
    const std::string name = json_of(response)["filename"];
    const Json record = Json::parse(
        test_support::read_text_file(site(teacher) / "data" / task_name(activity) / name));
    return {name, record["_files"][0]["saved_name"]};
  }
  static std::string task_name(const std::string& activity) {
    // With no slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    // "单元/删除" gives "删除", and "删除" stays "删除".
    return activity.substr(activity.find_last_of('/') + 1);
  }
  static HttpResponse delete_records(HttpClient& http, const Json& body) {
    return http.post_json("/api/submissions/delete", body.dump());
  }

  static ServerProcess* server_;
};

ServerProcess* CleanupApi::server_ = nullptr;

TEST_F(CleanupApi, DeletesChosenRecordsWithTheirUploads) {
  // Stored under data/删除 next to the other two, and the delete below names it through "单元/删除" too.
  const auto [first, first_upload] = submit_with_file("teach", "单元/删除");
  const auto [second, second_upload] = submit_with_file("teach", "删除");
  const auto [kept, kept_upload] = submit_with_file("teach", "删除");
  HttpClient http = teach();
  // The list holds a name that never existed and first a second time. The repeat fails with 文件不存在
  // because the first mention already removed it, so deleted lists each name once, in request
  // order, and the count is 2.
  const HttpResponse response =
      delete_records(http, {{"teacher", "teach"},
                            {"activity_id", "单元/删除"},
                            {"filenames", {first, "missing.json", second, first}}});
  ASSERT_EQ(response.status, 200) << response.body;
  const Json answer = json_of(response);
  std::vector<std::string> keys;
  for (const auto& item : answer.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"success", "deleted", "errors", "message"}));
  EXPECT_EQ(answer["deleted"], Json::array({first, second}));
  EXPECT_EQ(answer["errors"], Json::array({"missing.json: 文件不存在", first + ": 文件不存在"}));
  EXPECT_EQ(answer["message"], "成功删除 2 条记录");
  const fs::path uploads = site("teach") / "uploads" / "删除";
  EXPECT_FALSE(fs::exists(uploads / first_upload));
  EXPECT_FALSE(fs::exists(uploads / second_upload));
  // The record that was not named keeps both its data file and its upload.
  EXPECT_TRUE(fs::exists(uploads / kept_upload));
  EXPECT_TRUE(fs::exists(site("teach") / "data" / "删除" / kept));
}

TEST_F(CleanupApi, TouchesNothingOutsideTheActivityForHostileNames) {
  const auto [record, upload] = submit_with_file("teach", "敌意");
  const fs::path data = site("teach") / "data" / "敌意";
  // A record whose file entries point elsewhere, and bait files outside the activity.
  test_support::write_text_file(site("teach") / "bait.json", "{}");
  test_support::write_text_file(site("teach") / "uploads" / "bait.png", "bait");
  test_support::write_text_file(
      data / "hostile.json",
      R"({"_files": [{"saved_name": "../bait.png"}, {"saved_name": ".."}, {"saved_name": ""},
                     {"saved_name": 5}, "not an object", {"saved_name": "gone.png"}]})");
  test_support::write_text_file(data / "broken.json", "{broken");
  // A folder that merely has a record's name is reported as missing, not deleted.
  fs::create_directories(data / "folder.json");
  HttpClient http = teach();
  // Traversal with slashes and backslashes, a path back into the same activity, dot names, an
  // empty name, a number and a name with a NUL byte.
  const Json names = {"../../bait.json",
                      "..\\..\\bait.json",
                      "../敌意/" + record,
                      "..",
                      ".",
                      "",
                      5,
                      "broken.json",
                      "folder.json",
                      "hostile.json",
                      std::string("a\0b", 3)};
  const Json answer = json_of(
      delete_records(http, {{"teacher", "teach"}, {"activity_id", "敌意"}, {"filenames", names}}));
  EXPECT_EQ(answer["deleted"], Json::array({"hostile.json"}));
  // A number shows up as its text ("5"). Only broken.json gets a parse error, and it is left on
  // disk.
  EXPECT_EQ(answer["errors"],
            Json::array({"../../bait.json: 文件不存在", "..\\..\\bait.json: 文件不存在",
                         "../敌意/" + record + ": 文件不存在", "..: 文件不存在", ".: 文件不存在",
                         ": 文件不存在", "5: 文件不存在", "broken.json: 无法解析提交文件",
                         "folder.json: 文件不存在", std::string("a\0b", 3) + ": 文件不存在"}));
  EXPECT_EQ(answer["message"], "成功删除 1 条记录");
  EXPECT_TRUE(fs::exists(site("teach") / "bait.json"));
  EXPECT_TRUE(fs::exists(site("teach") / "uploads" / "bait.png"));
  // "../敌意/<record>" is refused although it leads to a real record of this same activity.
  EXPECT_TRUE(fs::exists(data / record));
  EXPECT_TRUE(fs::exists(site("teach") / "uploads" / "敌意" / upload));
  EXPECT_TRUE(fs::exists(data / "broken.json")) << "a record that cannot be parsed stays";
}

TEST_F(CleanupApi, RefusesRequestsThatDoNotNameARecordSetOfTheirOwn) {
  submit_with_file("other", "他的");
  submit_with_file("teach", "拒绝");
  struct Case {
    std::string label;
    bool as_other;
    std::string content_type;
    std::string body;
    int status;
    // An empty message means the answer body must not be a JSON object.
    std::string message;  // empty: a bare answer
  };
  const std::string json = "application/json";
  // The expected outcomes are: 415 for a wrong Content-Type; 400 for broken JSON; 500 for JSON
  // that is not an object; 400 for a missing, empty or non-list parameter; 403 when a plain
  // teacher names any teacher but itself, including a non-text name; and 404 when the activity
  // folder cannot be found, including for the administrator with a hostile or non-text teacher.
  const std::vector<Case> cases = {
      {"not JSON", false, "text/plain", R"({"teacher": "teach"})", 415, ""},
      {"broken JSON", false, json, "{", 400, ""},
      {"a list", false, json, "[1]", 500, ""},
      {"a number", false, json, "5", 500, ""},
      {"no teacher", false, json, R"({"activity_id": "拒绝", "filenames": ["a"]})", 400,
       "缺少必要参数"},
      {"empty activity", false, json,
       R"({"teacher": "teach", "activity_id": "", "filenames": ["a"]})", 400, "缺少必要参数"},
      {"no file names", false, json, R"({"teacher": "teach", "activity_id": "拒绝"})", 400,
       "缺少必要参数"},
      {"empty file names", false, json,
       R"({"teacher": "teach", "activity_id": "拒绝", "filenames": []})", 400, "缺少必要参数"},
      {"file names a text", false, json,
       R"({"teacher": "teach", "activity_id": "拒绝", "filenames": "a.json"})", 400,
       "缺少必要参数"},
      {"another teacher's records", true, json,
       R"({"teacher": "teach", "activity_id": "拒绝", "filenames": ["a"]})", 403,
       "无权删除其他教师的数据"},
      {"a teacher name that is not text", true, json,
       R"({"teacher": ["other"], "activity_id": "他的", "filenames": ["a"]})", 403,
       "无权删除其他教师的数据"},
      {"no such activity", false, json,
       R"({"teacher": "teach", "activity_id": "没有", "filenames": ["a"]})", 404,
       "任务数据目录不存在"},
      {"activity ..", false, json,
       R"({"teacher": "teach", "activity_id": "..", "filenames": ["a"]})", 404,
       "任务数据目录不存在"},
      {"activity ending in /", false, json,
       R"({"teacher": "teach", "activity_id": "拒绝/", "filenames": ["a"]})", 404,
       "任务数据目录不存在"},
      {"hostile teacher (admin)", false, json,
       R"({"teacher": "../teach", "activity_id": "拒绝", "filenames": ["a"]})", 404,
       "任务数据目录不存在"},
      {"teacher not text (admin)", false, json,
       R"({"teacher": 5, "activity_id": "拒绝", "filenames": ["a"]})", 404, "任务数据目录不存在"},
      {"activity not text", false, json,
       R"({"teacher": "teach", "activity_id": ["拒绝"], "filenames": ["a"]})", 404,
       "任务数据目录不存在"},
  };
  HttpClient as_teach = teach();
  HttpClient as_other = other();
  // A snapshot of the whole site tree, compared after all the refusals to show that none of them
  // changed a file.
  const auto before = tree_of(server_->home() / "templates");
  for (const Case& test : cases) {
    HttpClient& http = test.as_other ? as_other : as_teach;
    const HttpResponse response = http.request("POST", "/api/submissions/delete", test.body,
                                               {{"Content-Type", test.content_type}});
    EXPECT_EQ(response.status, test.status) << test.label << ": " << response.body;
    if (!test.message.empty()) {
      EXPECT_EQ(json_of(response)["message"], test.message) << test.label;
    } else {
      EXPECT_FALSE(json_of(response).is_object()) << test.label << ": a bare answer";
    }
  }
  EXPECT_EQ(tree_of(server_->home() / "templates"), before);

  HttpClient anonymous = client();
  // Without a session the route answers 401 with 未登录.
  const HttpResponse unsigned_in = delete_records(
      anonymous, {{"teacher", "teach"}, {"activity_id", "拒绝"}, {"filenames", {"a"}}});
  EXPECT_EQ(unsigned_in.status, 401);
  EXPECT_EQ(json_of(unsigned_in)["message"], "未登录");
}

TEST_F(CleanupApi, LetsAnAdministratorDeleteAnotherTeachersRecords) {
  const auto [record, upload] = submit_with_file("other", "管理");
  HttpClient http = teach();
  const Json answer = json_of(delete_records(
      http, {{"teacher", "other"}, {"activity_id", "管理"}, {"filenames", {record}}}));
  EXPECT_EQ(answer["deleted"], Json::array({record}));
  // The administrator's delete also removes the other teacher's upload.
  EXPECT_FALSE(fs::exists(site("other") / "uploads" / "管理" / upload));
}

TEST_F(CleanupApi, ListsEveryFolderOfTheSiteWithItsMetadata) {
  submit_with_file("other", "列表");
  fs::create_directories(site("other") / "有元数据");
  test_support::write_text_file(site("other") / "有元数据" / ".task.json",
                                R"({"public": true, "name": "有元数据"})");
  fs::create_directories(site("other") / "坏元数据");
  test_support::write_text_file(site("other") / "坏元数据" / ".task.json", "{broken");
  fs::create_directories(site("other") / "列表元数据");
  test_support::write_text_file(site("other") / "列表元数据" / ".task.json", "[1]");
  fs::create_directories(site("other") / ".hidden");
  test_support::write_text_file(site("other") / "page.html", "<p>a file</p>");

  HttpClient http = other();
  const HttpResponse response = http.get("/api/teacher/tasks");
  ASSERT_EQ(response.status, 200) << response.body;
  const Json answer = json_of(response);
  std::map<std::string, Json> by_name;
  // Every entry has exactly name, meta and url, in that order; the map then indexes the entries by
  // name.
  for (const Json& task : answer["tasks"]) {
    std::vector<std::string> keys;
    for (const auto& item : task.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "meta", "url"}));
    by_name[task["name"]] = task;
  }
  std::set<std::string> names;
  for (const auto& entry : by_name) names.insert(entry.first);
  // Every folder is listed, including data, uploads and hidden ones, but plain files are not.
  EXPECT_TRUE(names.count("data") && names.count("uploads") && names.count(".hidden") &&
              names.count("有元数据") && names.count("坏元数据") && names.count("列表元数据"));
  EXPECT_FALSE(names.count("page.html"));
  EXPECT_EQ(by_name["data"]["meta"], Json::object());
  // meta is the parsed .task.json only when it is an object; a missing, broken or list file gives
  // {}.
  EXPECT_EQ(by_name["坏元数据"]["meta"], Json::object());
  EXPECT_EQ(by_name["列表元数据"]["meta"], Json::object());
  EXPECT_EQ(by_name["有元数据"]["meta"], Json::parse(R"({"public": true, "name": "有元数据"})"));
  // url points at the folder's index.html under /templates/<teacher>/.
  EXPECT_EQ(by_name["uploads"]["url"], "/templates/other/uploads/index.html");

  HttpClient anonymous = client();
  EXPECT_EQ(anonymous.get("/api/teacher/tasks").status, 401);
}

TEST_F(CleanupApi, ListsNothingForATeacherWithoutASiteFolder) {
  add_teacher(*server_, "nosite", "nosite-pass", "teacher");
  // Removes the folder so the teacher has no site at all; the listing is then empty instead of
  // failing.
  fs::remove_all(site("nosite"));
  HttpClient http = signed_in("nosite", "nosite-pass");
  EXPECT_EQ(json_of(http.get("/api/teacher/tasks")),
            Json::parse(R"({"success": true, "tasks": []})"));
}

TEST_F(CleanupApi, DeletesATaskFolderOfTheOwnSiteOnly) {
  // other owns 旧任务 with nested content, teach has a folder of the same name, and "escape" is a
  // link from other's site to a folder outside templates.
  fs::create_directories(site("other") / "旧任务" / "deep");
  test_support::write_text_file(site("other") / "旧任务" / "deep" / "index.html", "x");
  fs::create_directories(site("teach") / "旧任务");
  fs::create_directories(server_->home() / "outside");
  fs::create_directory_symlink(server_->home() / "outside", site("other") / "escape");
  HttpClient http = other();
  const auto before = tree_of(server_->home() / "templates");
  // Dot names, plain and encoded, a missing folder, a file, backslash traversal, the link, an
  // encoded NUL and an invalid UTF-8 byte all answer 404 任务不存在.
  for (const char* refused : {".", "%2E", "..", "nothing", "page.html", "..%5Cteach",
                              "%5C..%5Cteach", "escape", "x%00", "%FF"}) {
    const HttpResponse response =
        http.request("DELETE", std::string("/api/teacher/tasks/") + refused);
    EXPECT_EQ(response.status, 404) << refused << ": " << response.body;
    EXPECT_EQ(json_of(response)["message"], "任务不存在") << refused;
  }
  EXPECT_EQ(tree_of(server_->home() / "templates"), before);
  // A name with two segments is not a task name, and the route answers 405.
  EXPECT_EQ(http.request("DELETE", "/api/teacher/tasks/a/b").status, 405)
      << "only one segment is a task name";

  const HttpResponse deleted =
      http.request("DELETE", "/api/teacher/tasks/%E6%97%A7%E4%BB%BB%E5%8A%A1");
  EXPECT_EQ(deleted.status, 200);
  EXPECT_EQ(json_of(deleted), Json::parse(R"({"success": true, "message": "任务删除成功"})"));
  EXPECT_FALSE(fs::exists(site("other") / "旧任务"));
  EXPECT_TRUE(fs::exists(site("teach") / "旧任务")) << "an administrator's site is not touched";

  // The whole submission store can go too.
  submit_with_file("other", "全部");
  // The data folder holding all submissions can be deleted like any other task folder.
  EXPECT_EQ(http.request("DELETE", "/api/teacher/tasks/data").status, 200);
  EXPECT_FALSE(fs::exists(site("other") / "data"));

  HttpClient anonymous = client();
  // Without a session, deleting is refused with 401.
  EXPECT_EQ(anonymous.request("DELETE", "/api/teacher/tasks/uploads").status, 401);
}

}  // namespace
}  // namespace submission_tests
