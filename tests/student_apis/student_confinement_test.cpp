// A private student signed in on one client never reaches another teacher's folders or a folder
// its teacher did not open to students, whichever route and spelling of the path it tries.

#include "student_api_fixture.h"

namespace student_apis_test {
namespace {

// teach/open is open to private students and holds sub/ and index.html. teach/closed is not open,
// though its inner/ is. wang/wopen is open but belongs to another teacher. Two links inside open
// point into closed and into wang's site.
class StudentConfinementTest : public StudentApiTest {
 protected:
  void SetUp() override {
    StudentApiTest::SetUp();
    // Removes this folder so that the folders made below are the only ones in teach's site; the
    // accessible-folders check later expects exactly one.
    fs::remove_all(site("teach") / "示例活动");
    make_folder("teach", "open", {{"allowPrivateStudents", true}});
    make_folder("teach", "open/sub");
    make_file("teach", "open/index.html");
    make_folder("teach", "closed", {{"allowOtherTeachers", true}});
    make_file("teach", "closed/secret-closed.txt");
    make_folder("teach", "closed/inner", {{"allowPrivateStudents", true}});
    make_folder("wang", "wopen", {{"allowPrivateStudents", true}, {"allowGlobalStudents", true}});
    make_file("wang", "wopen/secret-wang.txt");
    // Link targets are relative to the link's own folder, so "../closed" reaches teach/closed and
    // "../../wang/wopen" reaches templates/wang/wopen.
    fs::create_directory_symlink("../closed", site("teach") / "open" / "link");
    fs::create_directory_symlink("../../wang/wopen", site("teach") / "open" / "wang-link");
    add_student(*teach_, {{"id", "S1"}, {"name", "小明"}, {"password", "pw"}});
    // S1 belongs to teach and is signed in with teach's username as the teacher.
    student_ = std::make_unique<HttpClient>(signed_in_student("teach", "S1", "pw"));
  }

  std::unique_ptr<HttpClient> student_;
};

TEST_F(StudentConfinementTest, FullPathsOutsideTheOpenFoldersAreRefused) {
  // A path that does not name an open folder of teach as written gets 403: a closed folder, a
  // different case, a leading "./", a doubled slash, a backslash, or another teacher. A path that
  // starts with "teach/open/" and then climbs out, follows a link, or names a file gets 404
  // instead. For example, "teach/open\\..\\closed" is 403 while "teach/open/..\\closed" is 404.
  const std::vector<std::pair<std::string, int>> cases = {
      {"teach/open", 200},
      {"teach/open/sub", 200},
      {"teach/open/", 200},
      {"teach/closed", 403},
      {"teach/closed/inner", 403},
      {"teach/Closed", 403},
      {"teach/./closed", 403},
      {"teach/../wang/wopen", 403},
      {"teach//closed", 403},
      {"teach/..", 403},
      {"teach/.", 403},
      {"teach/open\\..\\closed", 403},
      {"wang/wopen", 403},
      {"WANG/wopen", 403},
      {"./teach/open", 403},
      {"../templates/wang/wopen", 403},
      {"teach/open/../closed", 404},
      {"teach/open/sub/../../closed", 404},
      {"teach/open/..\\closed", 404},
      {"teach/open/../../wang/wopen", 404},
      {"teach/open//../closed", 404},
      {"teach/open/link", 404},
      {"teach/open/link/inner", 404},
      {"teach/open/wang-link", 404},
      {"teach/open//etc", 404},
      {"teach/open/index.html", 404},
  };
  for (const auto& [path, status] : cases) {
    const HttpResponse response = student_->get("/api/student/folder-content?path=" + encode(path));
    EXPECT_EQ(response.status, status) << path << ": " << response.body;
    // "secret" appears only in the names of files in closed and wopen, so this shows neither
    // listing leaks, whatever the status.
    EXPECT_EQ(response.body.find("secret"), std::string::npos) << path;
  }
}

TEST_F(StudentConfinementTest, LinksLeavingTheOpenFolderAreShownAsEmptyFiles) {
  const Json answer = body_of(student_->get("/api/student/folder-content?path=teach/open"));
  int links = 0;
  for (const Json& item : answer["items"]) {
    // Both links must be listed, each as a zero-size file, whether it points into teach's closed
    // folder or into wang's site.
    if (item["name"] == "link" || item["name"] == "wang-link") {
      ++links;
      EXPECT_EQ(item["type"], "file") << item.dump();
      EXPECT_EQ(item["size"], 0) << item.dump();
    }
  }
  EXPECT_EQ(links, 2) << answer.dump();
}

TEST_F(StudentConfinementTest, NoOtherRouteOpensWhatTheStudentViewRefuses) {
  // A student session counts as not signed in on teacher routes (401), and the public folder view
  // and the raw student.json refuse with 403.
  const std::vector<std::pair<std::string, int>> cases = {
      {"/api/student/accessible-folders", 200},
      {"/api/teacher/folder-content?teacher=teach&path=closed", 401},
      {"/api/teacher/folder-content?teacher=wang&path=wopen", 401},
      {"/api/teacher/shared-folders", 401},
      {"/api/teacher/activities", 401},
      {"/api/teacher/files?teacher=wang&path=wopen", 401},
      {"/api/teacher/files?path=closed", 401},
      {"/api/teacher/search?keyword=secret", 401},
      {"/api/teacher/private-students", 401},
      {"/api/public/folder-content?path=teach/closed", 403},
      {"/api/public/folder-content?path=wang/wopen", 403},
      {"/templates/teach/student.json", 403},
  };
  for (const auto& [target, status] : cases) {
    const HttpResponse response = student_->get(target);
    EXPECT_EQ(response.status, status) << target << ": " << response.body;
    EXPECT_EQ(response.body.find("secret"), std::string::npos) << target;
    // No answer may carry a path into wang's site or a stored password hash.
    EXPECT_EQ(response.body.find("wang/"), std::string::npos) << target;
    EXPECT_EQ(response.body.find("password_hash"), std::string::npos) << target;
  }
  const Json folders = body_of(student_->get("/api/student/accessible-folders"))["folders"];
  // closed/inner is not listed although its own metadata opens it, and wang's wopen is not listed
  // although it is open to private and global students.
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0]["path"], "teach/open");
}

TEST_F(StudentConfinementTest, EachClientKeepsItsOwnStudent) {
  // The same student id S1 can exist under two teachers at once.
  add_student(*wang_, {{"id", "S1"}, {"name", "王的学生"}, {"password", "wpw"}});
  // Signs in with wang's phone, where teach's student used the username.
  HttpClient wang_student = signed_in_student(kWangPhone, "S1", "wpw");
  EXPECT_EQ(wang_student.get("/api/student/folder-content?path=wang/wopen").status, 200);
  EXPECT_EQ(wang_student.get("/api/student/folder-content?path=teach/open").status, 403);
  // The other client is still teach's student, and still refused wang's folders.
  EXPECT_EQ(student_->get("/api/student/folder-content?path=wang/wopen").status, 403);
  EXPECT_EQ(student_->get("/api/student/folder-content?path=teach/open").status, 200);
}

}  // namespace
}  // namespace student_apis_test
