// The private-student sign-in: teacher by phone or user name, the id compared as a JSON value,
// legacy clear-text passwords rewritten, and the student recorded on this client only.

#include "student_api_fixture.h"

namespace student_apis_test {
namespace {

using PrivateStudentLoginTest = StudentApiTest;

// wang's phone number and user name both find the teacher; the answer names the student, the
// teacher's user name and display name.
TEST_F(PrivateStudentLoginTest, SignsInByPhoneOrUserNameAndRecordsTheStudent) {
  add_student(*wang_, {{"id", "S1"}, {"name", "小明"}, {"password", "pw"}});
  for (const std::string& teacher : {std::string(kWangPhone), std::string("wang")}) {
    Json answer;
    HttpClient client = student_client(
        {{"teacherPhone", teacher}, {"studentId", "S1"}, {"password", "pw"}}, &answer);
    EXPECT_EQ(answer.dump(), Json::parse(R"({"success": true, "user": {"type": "private-student",
        "id": "S1", "name": "小明", "teacher": "wang", "teacherName": "王老师"}})")
                                 .dump())
        << teacher;
    // The sign-in is kept on the client that made it, opening the student routes.
    EXPECT_EQ(client.get("/api/student/accessible-folders").status, 200);
  }
  // A fresh client that keeps cookies but never signed in is refused, so the student sign-ins
  // above did not spread to it.
  HttpClient other(server_.port());
  other.keep_cookies(true);
  const HttpResponse unsigned_client = other.get("/api/student/accessible-folders");
  EXPECT_EQ(unsigned_client.status, 401);
  EXPECT_EQ(body_of(unsigned_client)["message"], "未登录");
}

// zhao is answered with the user name as teacherName, and the numeric id 42 comes back as a
// number.
TEST_F(PrivateStudentLoginTest, TeacherNameFallsBackToTheUserName) {
  HttpClient zhao = signed_in_teacher("zhao", kTeacherPassword);
  add_student(zhao, {{"id", 42}, {"name", "数字"}, {"password", "pw"}});
  Json answer;
  student_client({{"teacherPhone", "zhao"}, {"studentId", 42}, {"password", "pw"}}, &answer);
  EXPECT_EQ(answer["user"], Json::parse(R"({"type": "private-student", "id": 42, "name": "数字",
                                           "teacher": "zhao", "teacherName": "zhao"})"));
  // The text "42" is another id than the number 42.
  student_client({{"teacherPhone", "zhao"}, {"studentId", "42"}, {"password", "pw"}}, &answer);
  EXPECT_EQ(answer, Json({{"success", false}, {"message", "学号或密码错误"}}));
}

// Incomplete bodies, including an empty teacherPhone or a null studentId, get 请填写完整信息; an unknown
// teacher gets 教师不存在; a wrong password, another teacher's student T1 and teacher li without S1 all
// get the same 学号或密码错误.
TEST_F(PrivateStudentLoginTest, RefusalsNameWhatIsWrong) {
  add_student(*wang_, {{"id", "S1"}, {"name", "小明"}, {"password", "pw"}});
  add_student(*teach_, {{"id", "T1"}, {"name", "别班"}, {"password", "pw"}});
  const std::vector<std::pair<Json, std::string>> cases = {
      {Json::object(), "请填写完整信息"},
      {{{"teacherPhone", "wang"}, {"studentId", "S1"}}, "请填写完整信息"},
      {{{"teacherPhone", ""}, {"studentId", "S1"}, {"password", "pw"}}, "请填写完整信息"},
      {{{"teacherPhone", "wang"}, {"studentId", nullptr}, {"password", "pw"}}, "请填写完整信息"},
      {{{"teacherPhone", "nobody"}, {"studentId", "S1"}, {"password", "pw"}}, "教师不存在"},
      {{{"teacherPhone", "wang"}, {"studentId", "S1"}, {"password", "wrong"}}, "学号或密码错误"},
      {{{"teacherPhone", "wang"}, {"studentId", "T1"}, {"password", "pw"}}, "学号或密码错误"},
      {{{"teacherPhone", "li"}, {"studentId", "S1"}, {"password", "pw"}}, "学号或密码错误"},
  };
  for (const auto& [body, message] : cases) {
    Json answer;
    HttpClient client = student_client(body, &answer);
    EXPECT_EQ(answer, Json({{"success", false}, {"message", message}})) << body.dump();
    // A failed sign-in leaves the client without a student.
    EXPECT_EQ(client.get("/api/student/accessible-folders").status, 401) << body.dump();
  }
}

// The file is written by hand with clear-text passwords; a failed sign-in leaves it as it was,
// while a correct one swaps password for password_hash in that record only, keeps its other
// fields, and removes the old text from the file.
TEST_F(PrivateStudentLoginTest, LegacyClearTextPasswordIsRewrittenHashed) {
  test_support::write_text_file(students_file("wang"), R"([
    {"id": "L1", "name": "旧", "password": "old-pw", "class": "一班", "note": "kept"},
    {"id": "L2", "name": "另", "password": "other"}])");
  Json answer;
  student_client({{"teacherPhone", "wang"}, {"studentId", "L1"}, {"password", "wrong"}}, &answer);
  EXPECT_EQ(answer["message"], "学号或密码错误");
  EXPECT_TRUE(stored_students("wang")[0].contains("password"));

  signed_in_student("wang", "L1", "old-pw");
  const Json stored = stored_students("wang");
  EXPECT_FALSE(stored[0].contains("password"));
  EXPECT_TRUE(stored[0].contains("password_hash"));
  EXPECT_EQ(stored[0]["note"], "kept");
  EXPECT_EQ(stored[1]["password"], "other") << "only the signed-in record changes";
  EXPECT_EQ(test_support::read_text_file(students_file("wang")).find("old-pw"), std::string::npos);
  // The second sign-in checks the same password against the new hash.
  signed_in_student("wang", "L1", "old-pw");
  // Listing never shows either form.
  for (const Json& record : listed_students(*wang_)) {
    EXPECT_FALSE(record.contains("password")) << record.dump();
    EXPECT_FALSE(record.contains("password_hash")) << record.dump();
  }
}

// Signing a student in through wang's client keeps wang as the current teacher and adds student
// access to the same client.
TEST_F(PrivateStudentLoginTest, StudentSignInLeavesTheTeacherSignInAlone) {
  add_student(*wang_, {{"id", "S1"}, {"name", "小明"}, {"password", "pw"}});
  const HttpResponse response = wang_->post_json(
      "/api/login/private-student",
      Json({{"teacherPhone", "wang"}, {"studentId", "S1"}, {"password", "pw"}}).dump());
  EXPECT_EQ(body_of(response)["success"], true);
  EXPECT_EQ(body_of(wang_->get("/api/current"))["teacher"], "wang");
  EXPECT_EQ(wang_->get("/api/student/accessible-folders").status, 200);
  // A student-only client is no teacher.
  HttpClient student = signed_in_student("wang", "S1", "pw");
  // A client with only a student recorded is refused by the teacher route.
  EXPECT_EQ(student.get("/api/current").status, 401);
}

}  // namespace
}  // namespace student_apis_test
