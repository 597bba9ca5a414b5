// The class routes: creation with display names, the listing for administrators and teachers,
// updates, deletions one by one and in batches, and malformed bodies.

#include <set>

#include "roster_api_fixture.h"

namespace rosters_test {
namespace {

class ClassRoutesTest : public RosterApiTest {
 protected:
  // The helper posts as the signed-in administrator and returns the reply body.
  Json create(const Json& body) { return send_json(*admin_, "POST", "/api/classes", body); }

  // Returns the first stored class with this name, or JSON null when there is none; tests compare
  // that null with nullptr.
  Json stored_class(const std::string& name) {
    const Json store = stored();
    for (const Json& record : store["classes"]) {
      if (record["name"] == name) return record;
    }
    return nullptr;
  }
};

TEST_F(ClassRoutesTest, CreatedClassesStoreDisplayNamesAndListWithMadeUpIds) {
  // "wang" is stored as his display name 王老师. In the comma text, "li" becomes 李老师, "zhao" stays as
  // is because his record has no name, the empty item is dropped and the unknown "ghost" is kept.
  // The sent id, createdAt and studentCount are not stored, while grade is.
  EXPECT_EQ(create(Json::parse(R"({"name": "一班", "headTeacher": "wang",
                "subjectTeachers": "li, zhao,,ghost", "id": "x", "createdAt": "t",
                "studentCount": 9, "grade": 7})")),
            Json::parse(R"({"success": true, "message": "班级创建成功"})"));
  EXPECT_EQ(create({{"name", "二班"}})["success"], true);
  // The name 一班 is taken, so this create is refused.
  EXPECT_EQ(create({{"name", "一班"}}),
            Json::parse(R"({"success": false, "message": "班级名称已存在"})"));

  EXPECT_EQ(stored_class("一班"), Json::parse(R"({"name": "一班", "headTeacher": "王老师",
      "subjectTeachers": ["李老师", "zhao", "ghost"], "grade": 7})"));

  // A hand-edited class without teacher fields, with an id that a made-up one must avoid.
  Json store = stored();
  // The store is edited by hand to add a class with no teacher fields and an id that is already in
  // use.
  store["classes"].push_back({{"name", "三班"}, {"id", "class_1"}});
  test_support::write_text_file(accounts_file(), common::to_stored_text(store));

  const Json answer = body_of(send(*admin_, "GET", "/api/classes"));
  EXPECT_EQ(answer["success"], true);
  EXPECT_EQ(answer["currentTeacher"], "teach");
  EXPECT_EQ(answer["teacherName"], "教师");
  EXPECT_EQ(answer["isAdmin"], true);
  const Json& classes = answer["classes"];
  ASSERT_EQ(classes.size(), 3u);
  // 二班 was created without a head teacher and lists it as "". The hand-edited 三班 has no field at
  // all and lists as 未设置 with an empty list of subject teachers.
  EXPECT_EQ(classes[1]["headTeacher"], "");
  EXPECT_EQ(classes[2]["headTeacher"], "未设置");
  EXPECT_EQ(classes[2]["subjectTeachers"], Json::array());
  // The listing must give every class a distinct id and keep the stored class_1. The made-up ids
  // are not written back, as the last check shows.
  std::set<std::string> ids;
  for (const Json& record : classes) ids.insert(record["id"].get<std::string>());
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_TRUE(ids.count("class_1"));
  EXPECT_FALSE(stored_class("一班").contains("id"));
}

TEST_F(ClassRoutesTest, TeachersSeeOnlyTheClassesTheyTeach) {
  create({{"name", "一班"}, {"headTeacher", "wang"}});
  create({{"name", "二班"}, {"subjectTeachers", Json::array({"li", "wang"})}});
  create({{"name", "三班"}, {"subjectTeachers", "zhao"}});

  HttpClient wang = signed_in("wang", kTeacherPassword);
  Json answer = body_of(send(wang, "GET", "/api/classes"));
  EXPECT_EQ(answer["isAdmin"], false);
  EXPECT_EQ(answer["teacherName"], "王老师");
  // wang heads 一班 and teaches 二班 as a subject teacher, so he sees two classes and not 三班.
  ASSERT_EQ(answer["classes"].size(), 2u);
  EXPECT_EQ(answer["classes"][0]["name"], "一班");
  EXPECT_EQ(answer["classes"][1]["name"], "二班");
  EXPECT_NE(answer["classes"][0]["id"], answer["classes"][1]["id"]);

  HttpClient zhao = signed_in("zhao", kTeacherPassword);
  answer = body_of(send(zhao, "GET", "/api/classes"));
  // zhao's record has no name, so his username serves as teacherName.
  EXPECT_EQ(answer["teacherName"], "zhao");
  ASSERT_EQ(answer["classes"].size(), 1u);

  // With zhao's only class deleted, his listing carries a hint message and no isAdmin or
  // teacherName fields.
  send(*admin_, "DELETE", "/api/classes/" + segment("三班"));
  answer = body_of(send(zhao, "GET", "/api/classes"));
  EXPECT_EQ(answer, Json::parse(R"({"success": true,
      "message": "您还没有被分配任教的班级，请联系管理员", "classes": []})"));
}

TEST_F(ClassRoutesTest, ATeacherWhoseRecordIsGoneGets404) {
  HttpClient li = signed_in("li", kTeacherPassword);
  Json store = stored();
  // Index 2 is li's record. His session outlives the record, but the lookup during the listing
  // fails.
  store["teachers"].erase(2);
  test_support::write_text_file(accounts_file(), common::to_stored_text(store));

  const HttpResponse answer = send(li, "GET", "/api/classes");
  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(body_of(answer)["message"], "教师信息不存在");
}

TEST_F(ClassRoutesTest, UpdatesKeepThePathNameAndTheHeadTeacherWhenNotSent) {
  create({{"name", "一班"}, {"headTeacher", "wang"}, {"subjectTeachers", "li"}, {"room", 1}});

  // The class name in the path wins over the body's name. The body replaces the record, so room is
  // dropped, id and floor are stored, and the missing subjectTeachers become []. The missing
  // headTeacher keeps its old value.
  const Json answer = send_json(*admin_, "PUT", "/api/classes/" + segment("一班"),
                                Json::parse(R"({"name": "新名字", "id": "c1", "floor": 3})"));
  EXPECT_EQ(answer, Json::parse(R"({"success": true, "message": "班级信息更新成功"})"));
  EXPECT_EQ(stored_class("一班"), Json::parse(R"({"name": "一班", "id": "c1", "floor": 3,
      "subjectTeachers": [], "headTeacher": "王老师"})"));
  EXPECT_EQ(stored_class("新名字"), nullptr);

  EXPECT_EQ(send_json(*admin_, "PUT", "/api/classes/" + segment("九班"), {{"name", "九班"}}),
            Json::parse(R"({"success": false, "message": "班级不存在"})"));
}

TEST_F(ClassRoutesTest, DeletingAClassLeavesItsStudents) {
  create({{"name", "一班"}, {"headTeacher", "wang"}});
  // The student is attached to 一班, which wang heads, so he can see the student until the class is
  // deleted.
  send_json(*admin_, "POST", "/api/students", {{"id", "1"}, {"class", "一班"}});
  HttpClient wang = signed_in("wang", kTeacherPassword);
  EXPECT_EQ(body_of(send(wang, "GET", "/api/students"))["students"].size(), 1u);

  EXPECT_EQ(body_of(send(*admin_, "DELETE", "/api/classes/" + segment("一班"))),
            Json::parse(R"({"success": true, "message": "班级删除成功"})"));
  EXPECT_EQ(body_of(send(*admin_, "DELETE", "/api/classes/" + segment("一班"))),
            Json::parse(R"({"success": false, "message": "班级不存在"})"));

  // The student keeps its class text, but wang no longer sees the student once the class is gone.
  EXPECT_EQ(stored()["students"][0]["class"], "一班");
  EXPECT_EQ(body_of(send(wang, "GET", "/api/students"))["students"], Json::array());
}

TEST_F(ClassRoutesTest, BatchDeletionCountsSuccessesAndFailures) {
  // A class named "batch-delete" shows that the fixed batch route takes precedence over the
  // per-class DELETE route.
  for (const char* name : {"一班", "二班", "batch-delete"}) create({{"name", name}});
  const std::string target = "/api/classes/batch-delete";

  // The failure count appears in the message only when it is not zero, as the next call shows.
  EXPECT_EQ(send_json(*admin_, "DELETE", target, {{"classNames", {"一班", "九班"}}}),
            Json::parse(R"({"success": true, "message": "成功删除 1 个班级，失败 1 个",
                "successCount": 1, "errorCount": 1})"));
  EXPECT_EQ(send_json(*admin_, "DELETE", target, {{"classNames", {"二班"}}}),
            Json::parse(R"({"success": true, "message": "成功删除 1 个班级",
                "successCount": 1, "errorCount": 0})"));
  // All four names fail, yet the message names only the first three, so "d" is left out. The
  // number 7 is printed as it is.
  EXPECT_EQ(send_json(*admin_, "DELETE", target,
                      Json::parse(R"({"classNames": ["a", 7, "c", "d"]})"))["message"],
            "删除失败: 班级 a: 班级不存在; 班级 7: 班级不存在; 班级 c: 班级不存在");

  struct Case {
    std::string body;
    const char* message;
  };
  // A body that is not an object with classNames answers 缺少…. A classNames value that is present
  // but is not a non-empty list answers 无效的…. Every case answers 200.
  const std::vector<Case> cases = {
      {"", "缺少班级名称列表"},
      {"not json", "缺少班级名称列表"},
      {"[]", "缺少班级名称列表"},
      {R"({"names": ["一班"]})", "缺少班级名称列表"},
      {R"({"classNames": []})", "无效的班级名称列表"},
      {R"({"classNames": "一班"})", "无效的班级名称列表"},
      {R"({"classNames": null})", "无效的班级名称列表"},
      {R"({"classNames": {"a": 1}})", "无效的班级名称列表"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const HttpResponse answer = send(*admin_, "DELETE", target, c.body);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(body_of(answer), Json({{"success", false}, {"message", c.message}}));
  }

  // The fixed path never reaches the class of that name, but an update does.
  EXPECT_NE(stored_class("batch-delete"), nullptr);
  // PUT has no batch route, so this path reaches the class that has the name.
  EXPECT_EQ(send_json(*admin_, "PUT", target, {{"name", "batch-delete"}, {"room", 5}})["success"],
            true);
  EXPECT_EQ(stored_class("batch-delete")["room"], 5);
}

TEST_F(ClassRoutesTest, MalformedClassBodiesAreRefusedAndTheStoreStaysParseable) {
  struct Case {
    const char* method;
    std::string body;
    std::string content_type;
    int status;
    const char* message;
  };
  const std::string bad_teacher = "无效的班级数据: headTeacher 应为文本";
  const std::string bad_subjects = "无效的班级数据: subjectTeachers 应为文本列表或以逗号分隔的文本";
  // A missing, empty or non-text name, a wrong content type or a body that is not an object
  // answers 200 with the plain message. Wrongly typed teacher fields answer 400 with a detail. A
  // PUT without a name is refused even though the path names the class.
  const std::vector<Case> cases = {
      {"POST", "", "", 200, "无效的班级数据"},
      {"POST", "{\"name\": ", "application/json", 200, "无效的班级数据"},
      {"POST", R"({"name": "x"})", "text/plain", 200, "无效的班级数据"},
      {"POST", "null", "application/json", 200, "无效的班级数据"},
      {"POST", R"([{"name": "x"}])", "application/json", 200, "无效的班级数据"},
      {"POST", R"("x")", "application/json", 200, "无效的班级数据"},
      {"POST", R"({"headTeacher": "wang"})", "application/json", 200, "无效的班级数据"},
      {"POST", R"({"name": ""})", "application/json", 200, "无效的班级数据"},
      {"POST", R"({"name": 12})", "application/json", 200, "无效的班级数据"},
      {"POST", R"({"name": "x", "headTeacher": 3})", "application/json", 400, bad_teacher.c_str()},
      {"POST", R"({"name": "x", "subjectTeachers": [1]})", "application/json", 400,
       bad_subjects.c_str()},
      {"POST", R"({"name": "x", "subjectTeachers": true})", "application/json", 400,
       bad_subjects.c_str()},
      {"PUT", "", "", 200, "无效的班级数据"},
      {"PUT", "[]", "application/json", 200, "无效的班级数据"},
      {"PUT", R"({"room": 1})", "application/json", 200, "无效的班级数据"},
      {"PUT", R"({"name": "一班", "headTeacher": {}})", "application/json", 400,
       bad_teacher.c_str()},
  };
  create({{"name", "一班"}});
  const std::string before = test_support::read_text_file(accounts_file());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.body + " " + c.content_type);
    const std::string target =
        c.method == std::string("PUT") ? "/api/classes/" + segment("一班") : "/api/classes";
    const HttpResponse answer = send(*admin_, c.method, target, c.body, c.content_type);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(body_of(answer), Json({{"success", false}, {"message", c.message}}));
  }
  // No refused request may rewrite the store, byte for byte.
  EXPECT_EQ(test_support::read_text_file(accounts_file()), before);

  // Control characters in a name must survive a write and a read of the store. The percent-encoded
  // segment must find the class again for deletion.
  const std::string control = "控\x01\x1f\n";
  EXPECT_EQ(create({{"name", control}, {"headTeacher", control}})["success"], true);
  EXPECT_EQ(stored_class(control)["headTeacher"], control);
  EXPECT_EQ(body_of(send(*admin_, "DELETE", "/api/classes/" + segment(control)))["success"], true);
}

}  // namespace
}  // namespace rosters_test
