/*
 * Tests the start-up helpers that format the teacher list and promote an administrator when no
 * teacher holds that role.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

namespace {

using common::Json;

TEST(TeacherListLines, RoleTextAndSubjectDefault) {
  const Json teachers = Json::parse(R"([
    {"username": "teach", "role": "teacher", "subject": "语文"},
    {"username": "boss", "role": "admin"},
    {"username": "plain"},
    {"username": "empty", "subject": ""}
  ])");
  // Role admin is shown as the administrator text, and any other role or no role as teacher. A
  // missing subject gets the not-set text, but an empty subject is printed empty.
  EXPECT_EQ(
      app::teacher_list_lines(teachers),
      (std::vector<std::string>{"  - teach (教师) - 学科: 语文", "  - boss (管理员) - 学科: 未设置",
                                "  - plain (教师) - 学科: 未设置", "  - empty (教师) - 学科: "}));
  // A JSON object instead of an array yields no lines.
  EXPECT_TRUE(app::teacher_list_lines(Json::object()).empty());
}

TEST(PromoteAdministrator, PrefersTeachThenFirst) {
  struct Case {
    const char* teachers;
    std::optional<std::string> promoted;
  };
  // teach is chosen even when it is not first, and otherwise the first teacher is. An existing
  // admin or an empty list means nothing is promoted and the accounts stay unchanged.
  const Case cases[] = {
      {R"([{"username": "a"}, {"username": "teach", "role": "teacher"}])", "teach"},
      {R"([{"username": "a", "role": "teacher"}, {"username": "b"}])", "a"},
      {R"([{"username": "a"}, {"username": "b", "role": "admin"}])", std::nullopt},
      {R"([])", std::nullopt},
  };
  for (const auto& test : cases) {
    Json accounts = {{"teachers", Json::parse(test.teachers)}, {"students", Json::array()}};
    const Json before = accounts;
    const auto promoted = app::promote_administrator(accounts);
    EXPECT_EQ(promoted, test.promoted) << test.teachers;
    if (!promoted) {
      EXPECT_EQ(accounts, before);
      continue;
    }
    int admins = 0;
    for (const auto& teacher : accounts["teachers"]) {
      if (teacher.value("role", "") == "admin") {
        ++admins;
        EXPECT_EQ(teacher["username"], *promoted);
      }
    }
    EXPECT_EQ(admins, 1);
  }
}

}  // namespace
