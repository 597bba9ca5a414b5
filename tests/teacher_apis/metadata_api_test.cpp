/*
 * Drives the folder metadata route /api/teacher/tasks/<folder> over HTTP: GET returns a folder's
 * .task.json as meta, and PUT merges a JSON object into it, with teacher in the query naming the
 * site. Further tests cover refusals by sign-in, role and path, the ai.json setting that limits
 * which keys a teacher may set, and the public task list served to guests.
 */
#include <gtest/gtest.h>

#include "api_fixture.h"

namespace teacher_apis_test {

namespace {

using MetadataApi = SiteApiTest;

TEST_F(MetadataApi, ReadsAndMergesFolderMetadata) {
  fs::create_directories(site("alice") / "unit" / "quiz");
  // A folder with no .task.json answers with an empty meta object.
  Json answer = body_of(alice().get("/api/teacher/tasks/unit/quiz"));
  EXPECT_EQ(answer, Json({{"success", true}, {"meta", Json::object()}}));

  HttpResponse updated = send_json(alice(), "PUT", "/api/teacher/tasks/unit/quiz?teacher=alice",
                                   {{"public", true}, {"note", {{"a", 1}}}});
  EXPECT_EQ(updated.status, 200);
  EXPECT_EQ(body_of(updated), Json({{"success", true}, {"message", "更新成功"}}));
  // PUT merges at the top level only: note, an object before, is replaced whole by a string, keys
  // not sent are kept, and new keys are added.
  updated = send_json(alice(), "PUT", "/api/teacher/tasks/unit/quiz?teacher=alice",
                      {{"note", "replaced"}, {"allowOtherTeachers", 1}});
  answer = body_of(alice().get("/api/teacher/tasks/unit/quiz?teacher=alice"));
  EXPECT_EQ(answer["meta"],
            Json({{"public", true}, {"note", "replaced"}, {"allowOtherTeachers", 1}}));
  // Stored keys keep the order in which they were first added, so public stays first.
  EXPECT_EQ(read(site("alice") / "unit" / "quiz" / ".task.json"),
            "{\n  \"public\": true,\n  \"note\": \"replaced\",\n  \"allowOtherTeachers\": 1\n}");
}

TEST_F(MetadataApi, RefusesAsTheRoutesSay) {
  struct Case {
    const char* label;
    HttpClient* client;
    std::string method;
    std::string target;
    int status;
    std::string message;
  };
  HttpClient nobody = anonymous();
  const Json body = {{"public", true}};
  // Sign-in is checked before anything else. GET without teacher defaults to the caller's site,
  // while PUT must name one. Encoded .. or backslash climbs and .. as a site name are refused, and
  // PUT on a missing folder fails with 500 rather than creating it.
  const Case cases[] = {
      {"no sign-in GET", &nobody, "GET", "/api/teacher/tasks/x", 401, "未登录"},
      {"no sign-in PUT", &nobody, "PUT", "/api/teacher/tasks/x?teacher=alice", 401, "未登录"},
      {"other site GET", &alice(), "GET", "/api/teacher/tasks/x?teacher=bob", 403, "无权访问"},
      {"root GET by teacher", &alice(), "GET", "/api/teacher/tasks/x?teacher=", 403, "无权访问"},
      {"root GET by admin", &admin(), "GET", "/api/teacher/tasks/x?teacher=", 400,
       "根目录模式下需要明确指定教师"},
      {"PUT without teacher", &alice(), "PUT", "/api/teacher/tasks/x", 403,
       "更新元数据必须指定教师"},
      {"PUT with empty teacher", &admin(), "PUT", "/api/teacher/tasks/x?teacher=", 403,
       "更新元数据必须指定教师"},
      {"PUT other site", &alice(), "PUT", "/api/teacher/tasks/x?teacher=bob", 403, "无权操作"},
      {"GET climbing", &alice(), "GET", "/api/teacher/tasks/%2e%2e/bob", 400, "无效的路径"},
      {"GET climbing by backslash", &alice(), "GET", "/api/teacher/tasks/a%5c..%5c..%5cbob", 400,
       "无效的路径"},
      {"PUT climbing", &alice(), "PUT", "/api/teacher/tasks/..%2f..%2fdata?teacher=alice", 400,
       "无效的路径"},
      {"admin naming a bad site", &admin(), "GET", "/api/teacher/tasks/x?teacher=..", 400,
       "无效的路径"},
      {"PUT missing folder", &alice(), "PUT", "/api/teacher/tasks/missing?teacher=alice", 500,
       "保存失败"},
  };
  // Every refusal body holds exactly success false and the message.
  for (const Case& test : cases) {
    const HttpResponse answer = send_json(*test.client, test.method, test.target, body);
    EXPECT_EQ(answer.status, test.status) << test.label << ": " << answer.body;
    EXPECT_EQ(body_of(answer), Json({{"success", false}, {"message", test.message}})) << test.label;
  }
  // After all the refusals, nothing was written in alice's site, the templates root or the
  // server's data folder.
  EXPECT_FALSE(fs::exists(site("alice") / "missing"));
  EXPECT_FALSE(fs::exists(templates() / ".task.json"));
  EXPECT_FALSE(fs::exists(server().home() / "data" / ".task.json"));
}

TEST_F(MetadataApi, AdministratorsReachAnySiteAndBadBodiesAreRefused) {
  fs::create_directories(site("bob") / "lesson");
  EXPECT_EQ(
      send_json(admin(), "PUT", "/api/teacher/tasks/lesson?teacher=bob", {{"public", true}}).status,
      200);
  EXPECT_EQ(body_of(admin().get("/api/teacher/tasks/lesson?teacher=bob"))["meta"],
            Json({{"public", true}}));
  // A JSON array body is refused as invalid metadata, and a plain-text body is refused with 415.
  const HttpResponse list_body =
      send_json(bob(), "PUT", "/api/teacher/tasks/lesson?teacher=bob", Json::array({1}));
  EXPECT_EQ(list_body.status, 400);
  EXPECT_EQ(body_of(list_body)["message"], "无效的元数据");
  const HttpResponse text_body =
      bob().request("PUT", "/api/teacher/tasks/lesson?teacher=bob", "public", {});
  EXPECT_EQ(text_body.status, 415);
}

TEST_F(MetadataApi, AiSettingsLimitTeachersToThePublicKey) {
  fs::create_directories(site("alice") / "limited");
  // With public_file_for_teacher set under site_setup, a teacher's PUT keeps only the public key
  // and drops the rest, while the administrator's PUT is not limited.
  write(server().home() / "ai.json", R"({"site_setup": {"public_file_for_teacher": "true"}})");
  const Json update = {{"public", true}, {"allowOtherTeachers", true}};
  EXPECT_EQ(send_json(alice(), "PUT", "/api/teacher/tasks/limited?teacher=alice", update).status,
            200);
  EXPECT_EQ(body_of(alice().get("/api/teacher/tasks/limited"))["meta"], Json({{"public", true}}));
  EXPECT_EQ(send_json(admin(), "PUT", "/api/teacher/tasks/limited?teacher=alice", update).status,
            200);
  EXPECT_EQ(body_of(alice().get("/api/teacher/tasks/limited"))["meta"],
            Json({{"public", true}, {"allowOtherTeachers", true}}));

  // A settings file that does not parse makes a teacher's PUT fail with 500; once the file is
  // removed, the limit is lifted.
  write(server().home() / "ai.json", "{ not json");
  EXPECT_EQ(send_json(alice(), "PUT", "/api/teacher/tasks/limited?teacher=alice", update).status,
            500);
  fs::remove(server().home() / "ai.json");
  EXPECT_EQ(send_json(alice(), "PUT", "/api/teacher/tasks/limited?teacher=alice",
                      {{"allowPrivateStudents", true}})
                .status,
            200);
  EXPECT_EQ(body_of(alice().get("/api/teacher/tasks/limited"))["meta"]["allowPrivateStudents"],
            true);
}

TEST_F(MetadataApi, PublicTaskListServesEveryone) {
  fs::create_directories(site("bob") / "open-task");
  // unit/deep is public but lies below the task level, so open-task is the only entry expected for
  // bob.
  fs::create_directories(site("bob") / "unit" / "deep");
  send_json(bob(), "PUT", "/api/teacher/tasks/open-task?teacher=bob", {{"public", true}});
  send_json(bob(), "PUT", "/api/teacher/tasks/unit/deep?teacher=bob", {{"public", true}});
  const Json expected_entry = {{"teacher", "bob"},
                               {"taskName", "open-task"},
                               {"url", "/templates/bob/open-task/index.html"}};
  HttpClient guest = anonymous();
  // The public task list and the guest login answer must both carry the same tasks array.
  for (const Json& answer : {body_of(guest.get("/api/public/tasks")),
                             body_of(guest.request("POST", "/api/login/guest"))}) {
    ASSERT_EQ(answer.value("success", false), true) << answer.dump();
    std::vector<Json> bob_tasks;
    for (const Json& task : answer["tasks"]) {
      if (task["teacher"] == "bob") bob_tasks.push_back(task);
    }
    EXPECT_EQ(bob_tasks, std::vector<Json>{expected_entry});
  }
  // Even for a client that keeps cookies, guest login sets no cookie.
  guest.keep_cookies(true);
  const HttpResponse guest_answer = guest.request("POST", "/api/login/guest");
  EXPECT_FALSE(guest_answer.has_header("Set-Cookie"));
}

}  // namespace

}  // namespace teacher_apis_test
