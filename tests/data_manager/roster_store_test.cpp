/*
 * Tests class and student management against the account store file: adding, updating and deleting
 * classes, adding and batch updating students, lookups by teacher, and the validation messages.
 * Each test starts from a store with four teachers and reads results back from the file, so checks
 * cover what was persisted rather than only return values. Teacher usernames given for classes are
 * stored as display names where the teacher has one, refused input leaves the file byte for byte
 * unchanged, and a damaged file makes every operation throw a parse error.
 */
#include "data_manager/roster_store.h"

#include <stdlib.h>

#include <thread>
#include <vector>

#include "common/passwords.h"
#include "data_manager/account_store.h"
#include "data_test_fixture.h"

namespace data_manager_test {
namespace {

using common::Json;
using data_manager::RosterResult;

// Matches the environment value set in SetUp; stored hashes are verified against it.
constexpr const char* kDefaultStudentPassword = "112233";

class RosterStoreTest : public DataTest {
 protected:
  // The base SetUp runs first so the folder and settings exist; settings are then reloaded to pick
  // up the default student password.
  void SetUp() override {
    DataTest::SetUp();
    setenv("DEFAULT_STUDENT_PASSWORD", kDefaultStudentPassword, 1);
    common::reload_settings();
    fs::create_directories(path("data"));
    // Four teachers are seeded, which the concurrency test counts on; zhao has no display name, so
    // lookups keep its username.
    common::write_json_file(store(), Json::parse(R"({
      "teachers": [
        {"username": "teach", "password": "x", "name": "教师", "role": "admin"},
        {"username": "wang", "password": "x", "name": "王老师", "role": "teacher"},
        {"username": "li", "password": "x", "name": "李老师"},
        {"username": "zhao", "password": "x"}
      ],
      "students": [],
      "classes": []
    })"));
  }

  void TearDown() override {
    // Unsetting before the reload keeps the default student password from carrying into later
    // tests.
    unsetenv("DEFAULT_STUDENT_PASSWORD");
    common::reload_settings();
    DataTest::TearDown();
  }

  fs::path store() const { return path("data/accounts.json"); }
  Json stored() const { return common::read_json_file(store()); }
  Json stored_list(const char* key) const { return stored()[key]; }

  // invalid_input is true only for wrongly typed fields; missing or empty required fields report
  // it false.
  static void expect_result(const RosterResult& result, bool ok, const std::string& message,
                            bool invalid_input = false) {
    EXPECT_EQ(result.ok, ok) << result.message;
    EXPECT_EQ(result.message, message);
    EXPECT_EQ(result.invalid_input, invalid_input) << result.message;
  }

  // record is taken by value, so any change verify_password makes to it stays in this copy; the
  // changed flag is ignored.
  static bool verifies(Json record, const std::string& password) {
    bool changed = false;
    return common::verify_password(record, password, changed);
  }
};

TEST_F(RosterStoreTest, AddClassStoresDisplayNamesAndDropsBookkeepingKeys) {
  // The id, createdAt and studentCount keys are dropped while room is kept. Comma text is split
  // and trimmed with empty parts dropped: li maps to its display name, zhao has none and stays,
  // and ghost, matching no teacher, is kept as given.
  const RosterResult result = data_manager::add_class(Json::parse(R"({
    "name": "一班", "id": "c9", "createdAt": "2020-01-01", "studentCount": 40,
    "headTeacher": "wang", "subjectTeachers": "li, zhao,,ghost", "room": "301"})"));
  expect_result(result, true, "班级创建成功");

  const Json classes = stored_list("classes");
  ASSERT_EQ(classes.size(), 1u);
  EXPECT_EQ(classes[0], Json::parse(R"({"name": "一班", "headTeacher": "王老师",
    "subjectTeachers": ["李老师", "zhao", "ghost"], "room": "301"})"));

  // Class names are unique: a second class with the same name is refused and the store still holds
  // one.
  expect_result(data_manager::add_class({{"name", "一班"}}), false, "班级名称已存在");
  EXPECT_EQ(stored_list("classes").size(), 1u);
}

TEST_F(RosterStoreTest, AddClassFillsMissingTeacherFields) {
  expect_result(data_manager::add_class({{"name", "二班"}}), true, "班级创建成功");
  // A null headTeacher is stored as an empty string, and empty subjectTeachers entries are
  // dropped.
  expect_result(data_manager::add_class(Json::parse(
                    R"({"name": "三班", "headTeacher": null, "subjectTeachers": ["", "wang"]})")),
                true, "班级创建成功");

  const Json classes = stored_list("classes");
  EXPECT_EQ(classes[0],
            Json::parse(R"({"name": "二班", "subjectTeachers": [], "headTeacher": ""})"));
  EXPECT_EQ(classes[1]["headTeacher"], "");
  EXPECT_EQ(classes[1]["subjectTeachers"], Json::parse(R"(["王老师"])"));
}

TEST_F(RosterStoreTest, ClassBodiesThatCannotBeStoredLeaveTheStoreAlone) {
  const std::string before = read_text(store());
  struct Case {
    const char* body;
    const char* message;
    bool invalid_input;
  };
  // Non-object bodies and missing, empty or non-text names report invalid_input false; with a
  // usable name, a wrongly typed teacher field gives a field-specific message and invalid_input
  // true.
  const std::vector<Case> cases = {
      {R"({})", "无效的班级数据", false},
      {R"({"name": ""})", "无效的班级数据", false},
      {R"({"name": 5})", "无效的班级数据", false},
      {R"(["一班"])", "无效的班级数据", false},
      {R"(null)", "无效的班级数据", false},
      {R"({"name": "一班", "headTeacher": 5})", "无效的班级数据: headTeacher 应为文本", true},
      {R"({"name": "一班", "headTeacher": ["wang"]})", "无效的班级数据: headTeacher 应为文本",
       true},
      {R"({"name": "一班", "subjectTeachers": 5})",
       "无效的班级数据: subjectTeachers 应为文本列表或以逗号分隔的文本", true},
      {R"({"name": "一班", "subjectTeachers": ["wang", 7]})",
       "无效的班级数据: subjectTeachers 应为文本列表或以逗号分隔的文本", true},
      {R"({"name": "一班", "subjectTeachers": {"wang": 1}})",
       "无效的班级数据: subjectTeachers 应为文本列表或以逗号分隔的文本", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    expect_result(data_manager::add_class(Json::parse(c.body)), false, c.message, c.invalid_input);
  }
  // A byte comparison shows no refused body rewrote the file.
  EXPECT_EQ(read_text(store()), before);
}

TEST_F(RosterStoreTest, UpdateClassKeepsThePathNameAndReplacesTheRecordWhole) {
  data_manager::add_class(Json::parse(
      R"({"name": "一班", "headTeacher": "wang", "subjectTeachers": ["li"], "room": "301"})"));

  // The path name wins over the body's name, and unlike add_class the id, createdAt and
  // studentCount keys are kept. Nothing else is merged in: room disappears and subjectTeachers
  // becomes empty, while the headTeacher absent from the body still reads as the stored display
  // name.
  expect_result(data_manager::update_class("一班", Json::parse(R"({"name": "改名",
      "id": "c1", "createdAt": "t", "studentCount": 3})")),
                true, "班级信息更新成功");
  EXPECT_EQ(stored_list("classes")[0], Json::parse(R"({"name": "一班", "id": "c1",
      "createdAt": "t", "studentCount": 3, "subjectTeachers": [], "headTeacher": "王老师"})"));

  // An empty headTeacher stays empty, and the comma text wang,li maps to both display names in
  // order.
  data_manager::update_class(
      "一班", Json::parse(R"({"name": "一班", "headTeacher": "", "subjectTeachers": "wang,li"})"));
  EXPECT_EQ(stored_list("classes")[0], Json::parse(R"({"name": "一班", "headTeacher": "",
      "subjectTeachers": ["王老师", "李老师"]})"));

  // Updating an unknown class fails without adding it.
  expect_result(data_manager::update_class("四班", {{"name", "四班"}}), false, "班级不存在");
  EXPECT_EQ(stored_list("classes").size(), 1u);
}

TEST_F(RosterStoreTest, DeleteClassRemovesEveryNamesakeButNoStudent) {
  // Duplicate and numeric class names are seeded straight into the file to test how deletion
  // matches names.
  common::write_json_file(store(), Json::parse(R"({"teachers": [], "students": [
      {"id": "s1", "class": "一班"}], "classes": [{"name": "一班"}, {"name": 7},
      {"name": "一班", "room": 2}, {"name": "二班"}]})"));

  // One call removes both records with this name; the text 7 does not match the numeric name 7,
  // and the student keeps its class value.
  expect_result(data_manager::delete_class("一班"), true, "班级删除成功");
  expect_result(data_manager::delete_class("7"), false, "班级不存在");
  expect_result(data_manager::delete_class("三班"), false, "班级不存在");

  const Json accounts = stored();
  EXPECT_EQ(accounts["classes"], Json::parse(R"([{"name": 7}, {"name": "二班"}])"));
  EXPECT_EQ(accounts["students"][0]["class"], "一班");
}

TEST_F(RosterStoreTest, TeachersSeeTheClassesTheyTeachByDisplayName) {
  // Teachers match classes by display name, either as head teacher or within subjectTeachers as
  // text or list, so 四班 naming the username wang does not count for wang. zhao has no display
  // name, so its username matches 三班's list.
  common::write_json_file(store(), Json::parse(R"({
    "teachers": [{"username": "wang", "name": "王老师"}, {"username": "zhao"}],
    "students": [{"id": "1", "class": "一班"}, {"id": "2", "class": "二班"},
                 {"id": "3", "class": "三班"}, {"id": "4"}],
    "classes": [{"name": "一班", "headTeacher": "王老师"},
                {"name": "二班", "subjectTeachers": "李老师, 王老师"},
                {"name": "三班", "subjectTeachers": ["zhao"]},
                {"name": "四班", "headTeacher": "wang"}]})"));

  auto names = [](const Json& classes) {
    std::vector<std::string> found;
    for (const Json& record : classes) found.push_back(record["name"]);
    return found;
  };
  EXPECT_EQ(names(data_manager::get_classes_for_teacher("wang")),
            (std::vector<std::string>{"一班", "二班"}));
  EXPECT_EQ(names(data_manager::get_classes_for_teacher("zhao")),
            (std::vector<std::string>{"三班"}));
  EXPECT_TRUE(data_manager::get_classes_for_teacher("nobody").empty());

  // Students are selected through the teacher's classes: ids 1 and 2 are in wang's two classes,
  // while the student in 三班 and the one without a class are left out.
  const Json students = data_manager::get_students_by_teacher("wang");
  ASSERT_EQ(students.size(), 2u);
  EXPECT_EQ(students[0]["id"], "1");
  EXPECT_EQ(students[1]["id"], "2");
  EXPECT_EQ(data_manager::get_all_students().size(), 4u);

  // The details view gives subjectTeachers as a list, empty when missing, shows a placeholder text
  // for a missing headTeacher, and leaves the username wang in 四班 unmapped.
  const Json details = data_manager::get_all_classes_with_details();
  EXPECT_EQ(details[0]["subjectTeachers"], Json::array());
  EXPECT_EQ(details[1]["headTeacher"], "未设置");
  EXPECT_EQ(details[1]["subjectTeachers"], Json::parse(R"(["李老师", "王老师"])"));
  EXPECT_EQ(details[3]["headTeacher"], "wang");
}

TEST_F(RosterStoreTest, AddStudentAppliesDefaultsAndStoresOnlyAHash) {
  // With only an id, the name is derived from it (1001 gives 学生1001), the class gets a
  // placeholder, and the default password is hashed.
  expect_result(data_manager::add_student({{"id", "1001"}}), true, "学生添加成功");
  expect_result(data_manager::add_student(Json::parse(
                    R"({"id": "1002", "name": "小红", "password": "pw-1002", "class": "一班"})")),
                true, "学生添加成功");
  expect_result(data_manager::add_student({{"id", "1001"}, {"name", "again"}}), false,
                "学号已存在");

  const Json students = stored_list("students");
  ASSERT_EQ(students.size(), 2u);
  EXPECT_EQ(students[0]["name"], "学生1001");
  EXPECT_EQ(students[0]["class"], "未分配班级");
  EXPECT_TRUE(verifies(students[0], kDefaultStudentPassword));
  EXPECT_EQ(students[1]["name"], "小红");
  // The plain password key is not stored and its text appears nowhere in the file; only
  // verification against the hash succeeds.
  EXPECT_FALSE(students[1].contains("password"));
  EXPECT_TRUE(verifies(students[1], "pw-1002"));
  EXPECT_FALSE(verifies(students[1], kDefaultStudentPassword));
  EXPECT_EQ(read_text(store()).find("pw-1002"), std::string::npos);
}

TEST_F(RosterStoreTest, NumericIdsNeverEqualTextIds) {
  // Ids compare by JSON value and type, so the number 1001 and the text "1001" are two students.
  expect_result(data_manager::add_student({{"id", 1001}}), true, "学生添加成功");
  expect_result(data_manager::add_student({{"id", "1001"}}), true, "学生添加成功");
  expect_result(data_manager::add_student({{"id", 1001}}), false, "学号已存在");
  // A numeric id still yields a name built from its digits.
  EXPECT_EQ(stored_list("students")[0]["name"], "学生1001");

  // Deleting by text removes only the text id and leaves the numeric record.
  expect_result(data_manager::delete_student(Json("1001")), true, "学生删除成功");
  expect_result(data_manager::delete_student(Json("1001")), false, "学生不存在");
  const Json students = stored_list("students");
  ASSERT_EQ(students.size(), 1u);
  EXPECT_EQ(students[0]["id"], 1001);
  expect_result(data_manager::delete_student(Json(1001)), true, "学生删除成功");
}

TEST_F(RosterStoreTest, StudentBodiesThatCannotBeStoredLeaveTheStoreAlone) {
  const std::string before = read_text(store());
  struct Case {
    const char* body;
    const char* message;
    bool invalid_input;
  };
  // Non-object bodies and missing, empty or null ids report invalid_input false; an id that is
  // neither text nor a number, or a password that is not text, including null, reports true.
  const std::vector<Case> cases = {
      {R"({})", "无效的学生数据", false},
      {R"({"id": ""})", "无效的学生数据", false},
      {R"({"id": null})", "无效的学生数据", false},
      {R"([{"id": "1"}])", "无效的学生数据", false},
      {R"({"id": {"n": 1}})", "无效的学生数据: id 应为文本或数字", true},
      {R"({"id": ["1"]})", "无效的学生数据: id 应为文本或数字", true},
      {R"({"id": true})", "无效的学生数据: id 应为文本或数字", true},
      {R"({"id": "1", "password": 123456})", "无效的学生数据: password 应为文本", true},
      {R"({"id": "1", "password": null})", "无效的学生数据: password 应为文本", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    expect_result(data_manager::add_student(Json::parse(c.body)), false, c.message,
                  c.invalid_input);
  }
  EXPECT_EQ(read_text(store()), before);
}

TEST_F(RosterStoreTest, WithoutADefaultPasswordOnlyStudentsWithPasswordsAreAdded) {
  // Without a default, a student lacking a password is refused; in a batch, one such entry refuses
  // the whole batch although the other has a password, and nothing is written.
  unsetenv("DEFAULT_STUDENT_PASSWORD");
  common::reload_settings();
  const std::string refusal = "未设置默认学生密码 DEFAULT_STUDENT_PASSWORD，请为学生提供密码";

  expect_result(data_manager::add_student({{"id", "1"}}), false, refusal);
  expect_result(data_manager::batch_update_students(
                    Json::parse(R"([{"id": "2", "password": "p2"}, {"id": "3"}])")),
                false, refusal);
  EXPECT_TRUE(stored_list("students").empty());

  expect_result(data_manager::add_student({{"id", "1"}, {"password", "p1"}}), true, "学生添加成功");
  // An entry without an id is skipped rather than refused, so this batch adds only id 2.
  expect_result(data_manager::batch_update_students(Json::parse(R"([{"password": "p"}, {"id": "2",
      "password": "p2"}])")),
                true, "成功添加 1 名学生，更新 0 名学生");
}

TEST_F(RosterStoreTest, BatchAddsAndReplacesWholeRecords) {
  data_manager::add_student(Json::parse(
      R"({"id": "1", "name": "甲", "class": "一班", "password": "own", "phone": "123"})"));

  // Entries that are not objects or lack a usable id are skipped silently; id 2 is added and id 1
  // replaced.
  expect_result(data_manager::batch_update_students(Json::parse(R"([
      {"name": "无学号"}, {"id": "2", "name": "乙"}, {"id": "1", "name": "甲2"},
      7, "text", null, {"id": ""}])")),
                true, "成功添加 1 名学生，更新 1 名学生");
  // Replacement is whole: the earlier phone, class and own password are gone, and the class
  // placeholder and default password apply again.
  Json students = stored_list("students");
  ASSERT_EQ(students.size(), 2u);
  EXPECT_EQ(students[0]["name"], "甲2");
  EXPECT_EQ(students[0]["class"], "未分配班级");
  EXPECT_FALSE(students[0].contains("phone"));
  EXPECT_TRUE(verifies(students[0], kDefaultStudentPassword));
  EXPECT_EQ(students[1]["name"], "乙");

  // Within one batch, an entry whose id was added earlier counts as an update, so the second 9
  // replaces the first and the message reports one add and one update.
  expect_result(data_manager::batch_update_students(
                    Json::parse(R"([{"id": "9", "name": "前"}, {"id": "9", "name": "后"}])")),
                true, "成功添加 1 名学生，更新 1 名学生");
  students = stored_list("students");
  ASSERT_EQ(students.size(), 3u);
  EXPECT_EQ(students[2]["name"], "后");
}

TEST_F(RosterStoreTest, BatchWithAnUnstorableEntryWritesNothing) {
  const std::string before = read_text(store());
  // Every entry is checked before anything is written: the array id in the second entry refuses
  // the batch, positions count from 1, and a body that is not an array is refused too.
  expect_result(data_manager::batch_update_students(Json::parse(R"([{"id": "1"}, {"id": ["2"]}])")),
                false, "无效的数据格式: 第 2 项的 id 应为文本或数字", true);
  expect_result(data_manager::batch_update_students(Json::parse(R"([{"id": "1", "password": 5}])")),
                false, "无效的数据格式: 第 1 项的 password 应为文本", true);
  expect_result(data_manager::batch_update_students(Json::parse(R"({"id": "1"})")), false,
                "无效的数据格式", true);
  EXPECT_EQ(read_text(store()), before);
}

TEST_F(RosterStoreTest, NamesWithControlCharactersKeepTheStoreParseable) {
  // Control characters, a tab, a newline, a quote and a backslash must all be escaped on write;
  // reading equal values back shows the file still parses.
  const std::string name = std::string("控\x01制\t\n\x1f") + "\"\\";
  ASSERT_TRUE(data_manager::add_class({{"name", name}, {"headTeacher", name}}).ok);
  ASSERT_TRUE(data_manager::add_student({{"id", name}, {"name", name}, {"class", name}}).ok);

  const Json accounts = stored();
  EXPECT_EQ(accounts["classes"][0]["name"], name);
  EXPECT_EQ(accounts["students"][0]["id"], name);
  // get_all_students returns the class value unchanged.
  EXPECT_EQ(data_manager::get_all_students()[0]["class"], name);
  expect_result(data_manager::delete_class(name), true, "班级删除成功");
}

TEST_F(RosterStoreTest, ConcurrentChangesLoseNothing) {
  // Fifty threads each add a class, a student and a teacher; the final counts show no change to
  // the shared file overwrote another thread's change.
  constexpr int kThreads = 50;
  std::vector<std::thread> threads;
  for (int index = 0; index < kThreads; ++index) {
    threads.emplace_back([index] {
      data_manager::add_class({{"name", "班" + std::to_string(index)}});
      data_manager::add_student({{"id", "s" + std::to_string(index)}});
      data_manager::NewTeacherAccount account;
      account.username = "t" + std::to_string(index);
      account.password = "pw";
      data_manager::create_teacher_account(account);
    });
  }
  for (std::thread& thread : threads) thread.join();

  const Json accounts = stored();
  EXPECT_EQ(accounts["classes"].size(), static_cast<std::size_t>(kThreads));
  EXPECT_EQ(accounts["students"].size(), static_cast<std::size_t>(kThreads));
  // The teacher count includes the four seeded in SetUp.
  EXPECT_EQ(accounts["teachers"].size(), static_cast<std::size_t>(kThreads + 4));
}

TEST_F(RosterStoreTest, DamagedStoreFailsEveryOperationAndStaysAsItWas) {
  // The text stops inside an array, so it cannot be parsed.
  const std::string damaged = R"({"teachers": [], "classes": [)";
  write_text(store(), damaged);

  // Reads and writes alike throw the parse error, and the damaged file is left exactly as it was.
  EXPECT_THROW(data_manager::get_all_classes_with_details(), Json::parse_error);
  EXPECT_THROW(data_manager::add_class({{"name", "一班"}}), Json::parse_error);
  EXPECT_THROW(data_manager::delete_student(Json("1")), Json::parse_error);
  EXPECT_THROW(data_manager::batch_update_students(Json::parse(R"([{"id": "1"}])")),
               Json::parse_error);
  EXPECT_EQ(read_text(store()), damaged);
}

TEST_F(RosterStoreTest, SplitTeacherNamesTrimsAndDropsEmptyEntries) {
  // Entries are trimmed and empty ones dropped, so only separators and spaces give an empty list;
  // a value that is neither text nor a list yields an empty array.
  EXPECT_EQ(data_manager::split_teacher_names(" a, b ,,c,"),
            (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(data_manager::split_teacher_names(" , ").empty());
  EXPECT_EQ(data_manager::subject_teachers_as_list(Json(5)), Json::array());
}

}  // namespace
}  // namespace data_manager_test
