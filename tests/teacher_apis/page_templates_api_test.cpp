/*
 * Tests the shared template endpoints over HTTP. Any signed-in teacher may fetch three read-only
 * lists, while only an administrator may create, update and delete page templates. Answers are
 * also compared with data/shared/page_templates.json under the server's home, which the tests read
 * directly. Later tests check that refusals leave that file byte for byte unchanged, that
 * concurrent creates are all kept, and how hand-edited records are handled.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "api_fixture.h"

namespace teacher_apis_test {

namespace {

using PageTemplatesApi = SiteApiTest;

// Path of the shared page template file, relative to a server's home folder.
fs::path page_template_file() { return fs::path("data") / "shared" / "page_templates.json"; }

// Parses the shared file as the server left it, without going through the API.
Json stored_templates(const fs::path& home) {
  return Json::parse(test_support::read_text_file(home / page_template_file()));
}

// Returns a pointer into templates to the first record with the id, or nullptr; the pointer is
// valid only while templates lives.
const Json* find_by_id(const Json& templates, const std::string& id) {
  for (const Json& record : templates) {
    if (record.value("id", "") == id) return &record;
  }
  return nullptr;
}

TEST_F(PageTemplatesApi, ListsTheSharedCollections) {
  const std::pair<const char*, const char*> lists[] = {
      {"/api/assignment-templates", "assignmentTemplates"},
      {"/api/prompt-templates", "promptTemplates"},
      {"/api/page-templates", "pageTemplates"},
  };
  // Each list answers an object with success true and an array under its own key.
  for (const auto& [target, key] : lists) {
    const HttpResponse answer = alice().get(target);
    EXPECT_EQ(answer.status, 200) << target;
    const Json body = body_of(answer);
    ASSERT_TRUE(body.is_object()) << answer.body;
    EXPECT_EQ(body.value("success", false), true) << target;
    ASSERT_TRUE(body[key].is_array()) << target;
  }
  const Json pages = body_of(alice().get("/api/page-templates"))["pageTemplates"];
  ASSERT_NE(find_by_id(pages, "regular_001"), nullptr) << pages.dump();
  // The page list is returned exactly as stored in the shared file, seeded records included.
  EXPECT_EQ(pages, stored_templates(server().home()));
  // math_homework and chinese_reading are the first records of the other two collections on a
  // fresh server.
  EXPECT_EQ(body_of(alice().get("/api/assignment-templates"))["assignmentTemplates"][0]["id"],
            "math_homework");
  EXPECT_EQ(body_of(alice().get("/api/prompt-templates"))["promptTemplates"][0]["id"],
            "chinese_reading");
}

TEST_F(PageTemplatesApi, CreatesUpdatesAndDeletes) {
  // Only name and content are required; description, difficulty and category take the defaults
  // checked below.
  HttpResponse answer =
      post(admin(), "/api/page-templates",
           {{"content", "做一个拼图游戏"}, {"name", "拼图"}, {"subject", "数学"}});
  ASSERT_EQ(answer.status, 200) << answer.body;
  Json body = body_of(answer);
  EXPECT_EQ(body["success"], true);
  EXPECT_EQ(body["message"], "模板创建成功");
  const Json created = body["template"];
  const std::string id = created["id"];
  // The new id is eight lowercase hexadecimal digits.
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}"))) << id;
  std::vector<std::string> keys;
  for (const auto& item : created.items()) keys.push_back(item.key());
  // The keys must come in this order, so the record keeps insertion order rather than sorting its
  // keys.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "name", "description", "subject", "difficulty",
                                      "category", "content", "creator", "createdAt", "updatedAt"}));
  EXPECT_EQ(created["name"], "拼图");
  EXPECT_EQ(created["description"], "");
  EXPECT_EQ(created["subject"], "数学");
  EXPECT_EQ(created["difficulty"], "中等");
  EXPECT_EQ(created["category"], "regular");
  // creator is the administrator's sign-in name, teach.
  EXPECT_EQ(created["creator"], "teach");
  EXPECT_EQ(created["createdAt"], created["updatedAt"]);
  const Json stored = stored_templates(server().home());
  // New records are appended after the existing ones, which are kept.
  EXPECT_EQ(stored.back(), created);
  EXPECT_NE(find_by_id(stored, "regular_001"), nullptr);

  // The update replaces the known fields it is given and accepts an empty subject. It drops the
  // unknown key x and keeps id, creator and createdAt.
  answer = send_json(admin(), "PUT", "/api/page-templates/" + id,
                     {{"name", "新拼图"}, {"description", "说明"}, {"subject", ""}, {"x", 1}});
  ASSERT_EQ(answer.status, 200) << answer.body;
  body = body_of(answer);
  EXPECT_EQ(body["message"], "模板更新成功");
  Json expected = created;
  expected["name"] = "新拼图";
  expected["description"] = "说明";
  expected["subject"] = "";
  expected["updatedAt"] = body["template"]["updatedAt"];
  EXPECT_EQ(body["template"], expected);
  // updatedAt is set anew by the update.
  EXPECT_NE(body["template"]["updatedAt"], created["updatedAt"]);
  EXPECT_EQ(*find_by_id(stored_templates(server().home()), id), expected);
  // bob, a teacher, sees the updated record in the list.
  EXPECT_EQ(*find_by_id(body_of(bob().get("/api/page-templates"))["pageTemplates"], id), expected);

  answer = send_json(admin(), "DELETE", "/api/page-templates/" + id, Json());
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(body_of(answer), Json({{"success", true}, {"message", "模板删除成功"}}));
  EXPECT_EQ(find_by_id(stored_templates(server().home()), id), nullptr);
  // A second delete of the same id finds nothing and answers 404.
  answer = admin().request("DELETE", "/api/page-templates/" + id);
  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(body_of(answer), Json({{"success", false}, {"message", "模板不存在"}}));
}

// Every refusal answers success false with its message, and the stored file must be unchanged
// afterwards. Every route answers 401 when signed out, a teacher changing templates gets 403, and
// a well-formed but unknown id gets 404.
TEST_F(PageTemplatesApi, RefusesAsTheRoutesSay) {
  struct Case {
    const char* label;
    HttpClient* client;
    std::string method;
    std::string target;
    Json body;
    int status;
    std::string message;
  };
  HttpClient nobody = anonymous();
  const Json full = {{"name", "n"}, {"content", "c"}};
  const Case cases[] = {
      {"list signed out", &nobody, "GET", "/api/page-templates", nullptr, 401, "未登录"},
      {"prompt list signed out", &nobody, "GET", "/api/prompt-templates", nullptr, 401, "未登录"},
      {"assignment list signed out", &nobody, "GET", "/api/assignment-templates", nullptr, 401,
       "未登录"},
      {"create signed out", &nobody, "POST", "/api/page-templates", full, 401, "未登录"},
      {"update signed out", &nobody, "PUT", "/api/page-templates/regular_001", full, 401, "未登录"},
      {"delete signed out", &nobody, "DELETE", "/api/page-templates/regular_001", nullptr, 401,
       "未登录"},
      {"create by a teacher", &alice(), "POST", "/api/page-templates", full, 403,
       "权限不足，仅管理员可创建模板"},
      {"update by a teacher", &alice(), "PUT", "/api/page-templates/regular_001", full, 403,
       "权限不足"},
      {"delete by a teacher", &alice(), "DELETE", "/api/page-templates/regular_001", nullptr, 403,
       "权限不足"},
      {"update of an unknown id", &admin(), "PUT", "/api/page-templates/00000000", full, 404,
       "模板不存在"},
      {"delete of an unknown id", &admin(), "DELETE", "/api/page-templates/00000000", nullptr, 404,
       "模板不存在"},
  };
  const std::string before = read(server().home() / page_template_file());
  for (const Case& test : cases) {
    // Rows with a null body are sent with no body at all, the rest as JSON.
    const HttpResponse answer = test.body.is_null()
                                    ? test.client->request(test.method, test.target)
                                    : send_json(*test.client, test.method, test.target, test.body);
    EXPECT_EQ(answer.status, test.status) << test.label << ": " << answer.body;
    EXPECT_EQ(body_of(answer), Json({{"success", false}, {"message", test.message}})) << test.label;
  }
  EXPECT_EQ(read(server().home() / page_template_file()), before);
}

// Unparsable or non-object bodies give a bare 400. Field checks report one field, name before
// content. On create an empty or null value counts as missing, while on update a null value is a
// type error.
TEST_F(PageTemplatesApi, MalformedBodiesAreRefusedWithoutWriting) {
  struct Case {
    const char* label;
    std::string method;
    std::string target;
    std::string body;
    int status;
    std::string message;  // empty: a bare answer
  };
  const Case cases[] = {
      {"create: list body", "POST", "/api/page-templates", R"(["name", "content"])", 400, ""},
      {"create: text body", "POST", "/api/page-templates", R"("name")", 400, ""},
      {"create: broken JSON", "POST", "/api/page-templates", R"({"name": )", 400, ""},
      {"create: empty object", "POST", "/api/page-templates", "{}", 400, "缺少字段 name"},
      {"create: no content", "POST", "/api/page-templates", R"({"name": "n"})", 400,
       "缺少字段 content"},
      {"create: empty name", "POST", "/api/page-templates", R"({"name": "", "content": "c"})", 400,
       "缺少字段 name"},
      {"create: null name", "POST", "/api/page-templates", R"({"name": null, "content": "c"})", 400,
       "缺少字段 name"},
      {"create: number name", "POST", "/api/page-templates", R"({"name": 5, "content": "c"})", 400,
       "字段 name 类型错误"},
      {"create: list content", "POST", "/api/page-templates", R"({"name": "n", "content": ["c"]})",
       400, "字段 content 类型错误"},
      {"create: object subject", "POST", "/api/page-templates",
       R"({"name": "n", "content": "c", "subject": {}})", 400, "字段 subject 类型错误"},
      {"update: list body", "PUT", "/api/page-templates/regular_001", R"([{"name": "n"}])", 400,
       ""},
      {"update: number name", "PUT", "/api/page-templates/regular_001", R"({"name": 5})", 400,
       "字段 name 类型错误"},
      {"update: null content", "PUT", "/api/page-templates/regular_001", R"({"content": null})",
       400, "字段 content 类型错误"},
      {"update: boolean category", "PUT", "/api/page-templates/regular_001",
       R"({"category": true})", 400, "字段 category 类型错误"},
  };
  const std::string before = read(server().home() / page_template_file());
  for (const Case& test : cases) {
    const HttpResponse answer = admin().request(test.method, test.target, test.body,
                                                {{"Content-Type", "application/json"}});
    EXPECT_EQ(answer.status, test.status) << test.label << ": " << answer.body;
    if (test.message.empty()) {
      EXPECT_FALSE(body_of(answer).contains("success")) << test.label << ": " << answer.body;
    } else {
      EXPECT_EQ(body_of(answer), Json({{"success", false}, {"message", test.message}}))
          << test.label;
    }
  }
  // A text/plain body is refused with 415 whatever it holds.
  const HttpResponse not_json =
      admin().request("POST", "/api/page-templates", "name=n", {{"Content-Type", "text/plain"}});
  EXPECT_EQ(not_json.status, 415);
  EXPECT_EQ(read(server().home() / page_template_file()), before);
}

// Two administrator sessions, each signed in on its own, create eight templates each at the same
// time. All sixteen must succeed, get distinct ids and appear in both the list and the file, so no
// write is lost.
TEST_F(PageTemplatesApi, ConcurrentChangesAllSurvive) {
  HttpClient second_admin(server().port());
  ASSERT_EQ(
      test_support::sign_in_teacher(second_admin, "teach", test_support::kDefaultTeacherPassword)
          .value("success", false),
      true);
  constexpr int kPerClient = 8;
  std::vector<std::string> names[2];
  std::thread workers[2];
  HttpClient* clients[2] = {&admin(), &second_admin};
  for (int worker = 0; worker < 2; ++worker) {
    // worker is copied into the lambda so each thread uses its own index. Each thread appends only
    // to its own names vector, so the vectors need no lock.
    workers[worker] = std::thread([&, worker] {
      for (int index = 0; index < kPerClient; ++index) {
        const std::string name = "并发" + std::to_string(worker) + "-" + std::to_string(index);
        const HttpResponse answer =
            post(*clients[worker], "/api/page-templates", {{"name", name}, {"content", "c"}});
        if (answer.status == 200) names[worker].push_back(name);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(names[0].size() + names[1].size(), 2u * kPerClient);

  std::set<std::string> listed;
  std::set<std::string> ids;
  const Json pages = body_of(alice().get("/api/page-templates"))["pageTemplates"];
  for (const Json& record : pages) {
    listed.insert(record.value("name", ""));
    ids.insert(record.value("id", ""));
  }
  // Equal sizes mean no two records share an id.
  EXPECT_EQ(ids.size(), pages.size()) << "ids repeat";
  std::set<std::string> stored;
  for (const Json& record : stored_templates(server().home())) {
    stored.insert(record.value("name", ""));
  }
  for (const auto& group : names) {
    for (const std::string& name : group) {
      EXPECT_TRUE(listed.count(name)) << name;
      EXPECT_TRUE(stored.count(name)) << name;
    }
  }
}

// A hand-edited shared file: records may lack keys that new records always have.
TEST(PageTemplatesHandEdited, UpdateFillsDefaultsAndKeepsMissingKeysMissing) {
  // A server of its own, so the shared file can be written before it starts.
  test_support::ServerProcess server;
  // Two records share the id custom01, and the third entry is not an object.
  const Json hand_edited = Json::array({{{"id", "custom01"}, {"content", "old"}},
                                        {{"id", "custom01"}, {"name", "twin"}},
                                        "not a record"});
  test_support::write_text_file(server.home() / page_template_file(), hand_edited.dump(2));
  ASSERT_TRUE(server.start()) << server.output();
  HttpClient client(server.port());
  ASSERT_EQ(test_support::sign_in_teacher(client, "teach", test_support::kDefaultTeacherPassword)
                .value("success", false),
            true);
  // Only the first custom01 record is updated. It gains content new, the default difficulty and
  // category, and an updatedAt, but no name.
  const HttpResponse updated =
      client.request("PUT", "/api/page-templates/custom01", R"({"content": "new"})",
                     {{"Content-Type", "application/json"}});
  ASSERT_EQ(updated.status, 200) << updated.body;
  const Json record = body_of(updated)["template"];
  EXPECT_EQ(record["content"], "new");
  EXPECT_EQ(record["difficulty"], "中等");
  EXPECT_EQ(record["category"], "regular");
  EXPECT_FALSE(record.contains("name"));
  EXPECT_TRUE(record.contains("updatedAt"));
  Json stored = stored_templates(server.home());
  EXPECT_EQ(stored[0], record);
  // The twin record and the stray entry are written back unchanged.
  EXPECT_EQ(stored[1], hand_edited[1]);
  EXPECT_EQ(stored[2], "not a record");

  // Deleting removes every record with the id; the stray entry stays.
  const HttpResponse deleted = client.request("DELETE", "/api/page-templates/custom01");
  EXPECT_EQ(deleted.status, 200) << deleted.body;
  EXPECT_EQ(stored_templates(server.home()), Json::array({"not a record"}));
}

}  // namespace

}  // namespace teacher_apis_test
