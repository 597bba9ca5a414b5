// GET /api/submissions against the real server: sort, filter, paging, damaged records, hostile
// names, and a listing that stays the same as a fresh read while records change.

#include <gtest/gtest.h>

#include <limits>

#include "submission_test_support.h"

namespace submission_tests {
namespace {

// One server serves every test in the suite. It is started once in SetUpTestSuite, and the tests
// that write records use other task folders, so the five sorting records stay as they are.
class ListingApi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new ServerProcess();
    ASSERT_TRUE(server_->start()) << server_->output();
    HttpClient http(server_->port());
    // Five records of 排序 whose stamps give the order r2, r4, r3, r1, r5 (r5 has none).
    const std::vector<std::tuple<std::string, Json, std::string>> records = {
        {"r1", "12", "2026-04-17T09:00:01"},
        {"r2", 12, "2026-04-17T09:00:04.000001"},
        {"r3", "12", "2026-04-17T09:00:02"},
        {"r4", "7", "2026-04-17T09:00:03"}};
    // r2 sends student_id as the number 12 while the others send the text "12". The filter test
    // expects "12" not to match r2, so the filter compares the value as text.
    for (const auto& [label, student, stamp] : records) {
      ASSERT_EQ(post_json(http, {{"teacher", "teach"},
                                 {"activity_id", "排序"},
                                 {"student_id", student},
                                 {"_server_timestamp", stamp},
                                 {"n", label}})
                    .status,
                201);
    }
    // r5 goes straight onto disk without a _server_timestamp, which is why it sorts after every
    // stamped record.
    test_support::write_text_file(
        server_->home() / "templates" / "teach" / "data" / "排序" / "r5.json",
        R"({"teacher": "teach", "activity_id": "排序", "student_id": "12", "n": "r5"})");
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  // Each call opens a new client, so a sign-in made on one client does not carry over to another
  // test.
  HttpClient client() const { return HttpClient(server_->port()); }
  fs::path data_folder(const std::string& task) const {
    return server_->home() / "templates" / "teach" / "data" / task;
  }

  // The `n` labels of a listing's page.
  static std::vector<std::string> labels(const Json& answer) {
    std::vector<std::string> found;
    // value("n", "?") returns "?" for a record that has no n, so a stray record shows up in the
    // comparison instead of throwing.
    for (const Json& record : answer["submissions"]) found.push_back(record.value("n", "?"));
    return found;
  }

  static ServerProcess* server_;
};

ServerProcess* ListingApi::server_ = nullptr;

// The fixed target for the activity holding r1 to r5; each case appends its own query parameters.
const std::string sorted_target = "/api/submissions?teacher=teach&activity_id=%E6%8E%92%E5%BA%8F";

TEST_F(ListingApi, SortsNewestFirstAndPagesLikeASliceOfTheList) {
  struct Case {
    std::string query;
    long long offset, limit;
    std::vector<std::string> page;
  };
  const long long largest = std::numeric_limits<long long>::max();
  // The page behaves like the slice list[offset : offset + limit], where the end is computed
  // before a negative offset is counted from the back. Examples: offset -1 with limit 1 gives the
  // slice [4, 0), which is empty; offset -3 with limit 10 gives [2, 5), that is r3, r1, r5; limit
  // -1 gives [0, 4). Values that do not parse, such as abc or 1.5, fall back to 0 and 100; a
  // leading + and surrounding spaces are accepted; values too large for long long are clamped to
  // its bounds.
  const std::vector<Case> cases = {
      {"", 0, 100, {"r2", "r4", "r3", "r1", "r5"}},
      {"&limit=2", 0, 2, {"r2", "r4"}},
      {"&offset=4&limit=2", 4, 2, {"r5"}},
      {"&limit=abc", 0, 100, {"r2", "r4", "r3", "r1", "r5"}},
      {"&offset=xyz&limit=1", 0, 1, {"r2"}},
      {"&offset=-1&limit=1", -1, 1, {}},
      {"&offset=-2&limit=5", -2, 5, {}},
      {"&offset=-3&limit=10", -3, 10, {"r3", "r1", "r5"}},
      {"&offset=-9&limit=7", -9, 7, {"r2", "r4", "r3"}},
      {"&limit=0", 0, 0, {}},
      {"&limit=-1", 0, -1, {"r2", "r4", "r3", "r1"}},
      {"&limit=1000000000", 0, 1000000000, {"r2", "r4", "r3", "r1", "r5"}},
      {"&offset=7", 7, 100, {}},
      {"&offset=%2B1&limit=%2B2", 1, 2, {"r4", "r3"}},
      {"&offset=%201%20&limit=1.5", 1, 100, {"r4", "r3", "r1", "r5"}},
      {"&limit=99999999999999999999", 0, largest, {"r2", "r4", "r3", "r1", "r5"}},
      {"&offset=-99999999999999999999", std::numeric_limits<long long>::min(), 100, {}},
  };
  HttpClient http = client();
  for (const Case& test : cases) {
    const HttpResponse response = http.get(sorted_target + test.query);
    ASSERT_EQ(response.status, 200) << test.query << ": " << response.body;
    const Json answer = json_of(response);
    std::vector<std::string> keys;
    // The answer must hold exactly these five keys, in this order.
    for (const auto& item : answer.items()) keys.push_back(item.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"success", "total", "offset", "limit", "submissions"}));
    EXPECT_EQ(answer["total"], 5) << test.query;
    EXPECT_EQ(answer["offset"], test.offset) << test.query;
    EXPECT_EQ(answer["limit"], test.limit) << test.query;
    EXPECT_EQ(labels(answer), test.page) << test.query;
  }
}

TEST_F(ListingApi, FiltersByTheStudentIdentifierAsText) {
  // The cases check that r2's numeric 12 does not match "12", that an empty student_id filters
  // nothing out, and that total counts every matching record, 3, even when paging shows only one.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"&student_id=12", {"r3", "r1", "r5"}},
      {"&student_id=7", {"r4"}},
      {"&student_id=", {"r2", "r4", "r3", "r1", "r5"}},
      {"&student_id=99", {}},
      {"&student_id=12&limit=1&offset=1", {"r1"}}};
  HttpClient http = client();
  for (const auto& [query, page] : cases) {
    const Json answer = json_of(http.get(sorted_target + query));
    EXPECT_EQ(labels(answer), page) << query;
    if (query == "&student_id=12&limit=1&offset=1") {
      EXPECT_EQ(answer["total"], 3);
    }
  }
}

// _filename is added only to the listed copy and never written into the file; with that one key
// added, the listed record must equal the file's content.
TEST_F(ListingApi, AddsTheFileNameToEachListedRecordOnly) {
  HttpClient http = client();
  const Json answer = json_of(http.get(sorted_target + "&student_id=7"));
  ASSERT_EQ(answer["submissions"].size(), 1u);
  const Json& record = answer["submissions"][0];
  const std::string name = record["_filename"];
  const fs::path path = data_folder("排序") / name;
  ASSERT_TRUE(fs::is_regular_file(path)) << name;
  Json stored = Json::parse(test_support::read_text_file(path));
  EXPECT_FALSE(stored.contains("_filename"));
  stored["_filename"] = name;
  EXPECT_EQ(record, stored);
}

// Only regular files ending in a lower-case .json whose content parses as a JSON object are
// listed. Broken JSON, an array, a string, invalid UTF-8, other suffixes and a folder named like a
// record are all left out, and total counts only the one good record.
TEST_F(ListingApi, LeavesOutFilesThatAreNotRecords) {
  const fs::path folder = data_folder("损坏");
  test_support::write_text_file(folder / "good.json", R"({"student_id": "1", "n": "good"})");
  test_support::write_text_file(folder / "broken.json", "{\"student_id\": ");
  test_support::write_text_file(folder / "list.json", "[1, 2]");
  test_support::write_text_file(folder / "text.json", "\"_files\"");
  test_support::write_text_file(folder / "bytes.json", "{\"a\": \"\xff\"}");
  test_support::write_text_file(folder / "notes.txt", R"({"n": "not json by name"})");
  test_support::write_text_file(folder / "UPPER.JSON", R"({"n": "suffix is lower case"})");
  fs::create_directories(folder / "folder.json");
  HttpClient http = client();
  const Json answer =
      json_of(http.get("/api/submissions?teacher=teach&activity_id=%E6%8D%9F%E5%9D%8F"));
  EXPECT_EQ(answer["total"], 1);
  EXPECT_EQ(labels(answer), std::vector<std::string>{"good"});
}

TEST_F(ListingApi, FindsARecordByItsFullIdentifierOrItsTaskName) {
  HttpClient http = client();
  ASSERT_EQ(post_json(http, {{"teacher", "teach"},
                             {"activity_id", "单元一/课堂Y"},
                             {"student_id", "5"},
                             {"n", "deep"}})
                .status,
            201);
  // The record was posted under an id with a folder part. Three percent-encoded query forms must
  // each find it: one without that part, one with a %2F slash, and one with a different prefix
  // joined by a %5C backslash.
  for (const char* activity :
       {"%E8%AF%BE%E5%A0%82Y", "%E5%8D%95%E5%85%83%E4%B8%80%2F%E8%AF%BE%E5%A0%82Y",
        "other%5C%E8%AF%BE%E5%A0%82Y"}) {
    const Json answer =
        json_of(http.get(std::string("/api/submissions?teacher=teach&activity_id=") + activity));
    EXPECT_EQ(labels(answer), std::vector<std::string>{"deep"}) << activity;
  }
}

// A teacher name containing dots, a slash, a backslash, a NUL or invalid UTF-8 is refused with a
// 400 and a message. A very long teacher name, an unknown teacher, and even hostile activity ids
// are accepted, but they return an empty page.
TEST_F(ListingApi, RefusesMissingAndHostileParameters) {
  struct Case {
    std::string query;
    int status;
    std::string message;  // empty: a success with an empty page
  };
  const std::string long_name(5000, 'x');
  const std::vector<Case> cases = {
      {"activity_id=x", 400, "缺少教师参数"},
      {"teacher=&activity_id=x", 400, "缺少教师参数"},
      {"teacher=teach", 400, "缺少 activity_id 参数"},
      {"teacher=teach&activity_id=", 400, "缺少 activity_id 参数"},
      {"teacher=..&activity_id=x", 400, "无效的教师用户名"},
      {"teacher=%2E%2E&activity_id=x", 400, "无效的教师用户名"},
      {"teacher=.&activity_id=x", 400, "无效的教师用户名"},
      {"teacher=a%2Fb&activity_id=x", 400, "无效的教师用户名"},
      {"teacher=..%2Fteach&activity_id=x", 400, "无效的教师用户名"},
      {"teacher=a%5Cb&activity_id=x", 400, "无效的教师用户名"},
      {"teacher=te..ach&activity_id=x", 400, "无效的教师用户名"},
      {"teacher=t%00&activity_id=x", 400, "无效的教师用户名"},
      {"teacher=%FF%FE&activity_id=x", 400, "无效的教师用户名"},
      {"teacher=" + long_name + "&activity_id=x", 200, ""},
      {"teacher=nobody&activity_id=x", 200, ""},
      {"teacher=teach&activity_id=..", 200, ""},
      {"teacher=teach&activity_id=.", 200, ""},
      {"teacher=teach&activity_id=%E6%8E%92%E5%BA%8F%2F", 200, ""},
      {"teacher=teach&activity_id=%E6%8E%92%E5%BA%8F%2F..", 200, ""},
      {"teacher=teach&activity_id=..%2F..%2Fdata", 200, ""},
      {"teacher=teach&activity_id=%E6%8E%92%E5%BA%8F%00", 200, ""},
      {"teacher=teach&activity_id=%FF", 200, ""},
      {"teacher=teach&activity_id=" + long_name, 200, ""},
  };
  HttpClient http = client();
  // Snapshots of the templates tree taken before and after the cases show that no request created
  // or changed anything under it.
  const auto before = tree_of(server_->home() / "templates");
  for (const Case& test : cases) {
    const HttpResponse response = http.get("/api/submissions?" + test.query);
    EXPECT_EQ(response.status, test.status) << test.query.substr(0, 80) << ": " << response.body;
    const Json answer = json_of(response);
    if (test.message.empty()) {
      EXPECT_EQ(answer["success"], true);
      EXPECT_EQ(answer["total"], 0);
      EXPECT_EQ(answer["submissions"], Json::array());
    } else {
      EXPECT_EQ(answer["message"], test.message) << test.query;
    }
  }
  EXPECT_EQ(tree_of(server_->home() / "templates"), before) << "a listing writes nothing";
}

TEST_F(ListingApi, StaysTheSameAsAFreshReadWhileRecordsChange) {
  const fs::path folder = data_folder("变化");
  // Every written file is set one hour back, so a change cannot be told apart from the old content
  // by its modification time.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // Writes to name.new and then renames it over the path, so each rewrite replaces the file in a
  // single step before its time is set back.
  auto write_old = [&](const std::string& name, const std::string& text) {
    const fs::path path = folder / name;
    const fs::path temporary = folder / (name + ".new");
    test_support::write_text_file(temporary, text);
    fs::rename(temporary, path);
    fs::last_write_time(path, old_time);
  };
  auto record = [](const std::string& label, const std::string& student, const std::string& stamp) {
    return Json{{"student_id", student}, {"_server_timestamp", stamp}, {"n", label}}.dump();
  };
  write_old("a.json", record("a", "1", "2026-01-01"));
  write_old("b.json", record("b", "1", "2026-01-02"));
  write_old("c.json", record("c", "2", "2026-01-03"));
  HttpClient http = client();
  const std::string target = "/api/submissions?teacher=teach&activity_id=%E5%8F%98%E5%8C%96";
  EXPECT_EQ(labels(json_of(http.get(target))), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(labels(json_of(http.get(target + "&student_id=1"))),
            (std::vector<std::string>{"b", "a"}));

  // Same name and time, other content: a new inode (rename) and a new size.
  write_old("a.json", record("a", "2", "2026-01-09"));
  // Same name, time and size, other content, through a rename only.
  write_old("b.json", record("B", "1", "2026-01-02"));
  fs::remove(folder / "c.json");
  test_support::write_text_file(folder / "d.json", record("d", "1", "2026-01-04"));
  // After the changes the newest stamp comes first: a (2026-01-09), then d (01-04), then B
  // (01-02); c is gone, and a has moved to student 2.
  EXPECT_EQ(labels(json_of(http.get(target))), (std::vector<std::string>{"a", "d", "B"}));
  EXPECT_EQ(labels(json_of(http.get(target + "&student_id=1"))),
            (std::vector<std::string>{"d", "B"}));
  EXPECT_EQ(labels(json_of(http.get(target + "&student_id=2"))), std::vector<std::string>{"a"});

  // A record that becomes damaged drops out; one repaired comes back.
  write_old("d.json", "{broken");
  // A damaged d drops out of the listing at once, and the same path rewritten whole shows up again
  // in its place.
  EXPECT_EQ(labels(json_of(http.get(target))), (std::vector<std::string>{"a", "B"}));
  write_old("d.json", record("d", "1", "2026-01-04"));
  EXPECT_EQ(labels(json_of(http.get(target))), (std::vector<std::string>{"a", "d", "B"}));
}

// When the query names no teacher, the listing uses the teacher signed in on this client; total is
// still 5, and limit 1 gives the newest record, r2.
TEST_F(ListingApi, FallsBackToTheSignedInTeacher) {
  HttpClient http = client();
  ASSERT_TRUE(sign_in_teacher(http, "teach", test_support::kDefaultTeacherPassword));
  const Json answer = json_of(http.get("/api/submissions?activity_id=%E6%8E%92%E5%BA%8F&limit=1"));
  EXPECT_EQ(answer["total"], 5);
  EXPECT_EQ(labels(answer), std::vector<std::string>{"r2"});
  const Json other =
      json_of(http.get("/api/submissions?teacher=nobody&activity_id=%E6%8E%92%E5%BA%8F"));
  EXPECT_EQ(other["total"], 0) << "a teacher named in the query wins";
}

}  // namespace
}  // namespace submission_tests
