/*
 * Exercises the plain record helpers behind assignments: which JSON values count as not given, how
 * an assignment id is taken or generated, and how later changes merge into a built record without
 * touching its identity fields.
 */
#include "assignment/assignment_record.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace assignment_test {
namespace {

using common::Json;

TEST(AssignmentRecordTest, EmptyValuesAreThoseThatCountAsNotGiven) {
  // Falsy JSON values count as empty: null, false, zero, an empty string, array or object; a
  // single space or a container holding null does not.
  for (const char* text : {"null", "false", "0", "0.0", "\"\"", "[]", "{}"}) {
    EXPECT_TRUE(assignment::is_empty_value(Json::parse(text))) << text;
  }
  for (const char* text : {"true", "1", "-1", "0.5", "\" \"", "[0]", "{\"a\": null}"}) {
    EXPECT_FALSE(assignment::is_empty_value(Json::parse(text))) << text;
  }
}

TEST(AssignmentRecordTest, IdsAreGivenOnesOrFreshOnes) {
  EXPECT_EQ(assignment::assignment_id_for(Json::parse(R"({"id": "mine"})")), "mine");
  std::set<std::string> fresh;
  // None of these bodies has a usable non-empty string id, so each call generates assignment_ plus
  // ten hex digits, and the set size of 4 shows no two collide.
  for (const char* body : {R"({})", R"({"id": ""})", R"({"id": null})", R"({"id": 0})"}) {
    const std::string id = assignment::assignment_id_for(Json::parse(body));
    EXPECT_TRUE(std::regex_match(id, std::regex("assignment_[0-9a-f]{10}"))) << id;
    fresh.insert(id);
  }
  EXPECT_EQ(fresh.size(), 4u);
  // A non-empty id that is not a string, such as 7, is rejected, while an empty value such as 0
  // passes because it only means a fresh id is made.
  EXPECT_FALSE(assignment::has_usable_id(Json::parse(R"({"id": 7})")));
  EXPECT_TRUE(assignment::has_usable_id(Json::parse(R"({"id": 0})")));
}

TEST(AssignmentRecordTest, ChangesKeepTheFixedFields) {
  Json record = assignment::build_assignment(
      Json::parse(R"({"title": "t", "classNames": ["一班"], "showAnswer": false})"), "a1", "bob");
  EXPECT_EQ(record["showAnswer"], false);
  // Changes cannot overwrite id, createdBy or createdAt, but an explicit null does replace
  // questions.
  assignment::apply_assignment_changes(
      record, Json::parse(R"({"id": "b", "createdBy": "x", "createdAt": "y", "questions": null})"));
  EXPECT_EQ(record["id"], "a1");
  EXPECT_EQ(record["createdBy"], "bob");
  EXPECT_NE(record["createdAt"], "y");
  EXPECT_EQ(record["questions"], nullptr);
}

}  // namespace
}  // namespace assignment_test
