/*
 * Checks route matching: which registered rule wins for a method and path, what its placeholders
 * capture, and when a request is a 404 or a 405. sample_router registers overlapping patterns,
 * from a catch-all static rule to deep data paths. run turns each match into a short string, so
 * one table of cases checks both the winner and its captures. A <path:...> placeholder spans
 * slashes, a plain one takes exactly one non-empty segment, and a literal segment beats a
 * placeholder.
 */
#include "web/router.h"

#include <gtest/gtest.h>

namespace {

// Each handler answers with its own name as the body, so the body tells which rule was chosen.
web::Handler named(const std::string& name) {
  return [name](web::Request&) { return web::text_response(name, "text/plain"); };
}

// "404" means no rule's pattern fits the path, and "405" means some pattern fits but none allows
// the method. Otherwise the handler's body is followed by each captured name=value in the order
// match.values gives them, which the expected strings write in name order.
std::string run(const web::Router& router, const std::string& method, const std::string& path) {
  web::RouteMatch match = router.match(method, path);
  if (!match.path_matched) return "404";
  if (match.handler == nullptr) return "405";
  web::Request request;
  std::string answer = (*match.handler)(request).body;
  for (const auto& [name, value] : match.values) answer += " " + name + "=" + value;
  return answer;
}

web::Router sample_router() {
  web::Router router;
  router.get("/", named("index"));
  // This catch-all takes every GET path that no narrower rule fits, which is why other methods on
  // such paths give 405 rather than 404.
  router.get("/<path:filename>", named("static"));
  router.get("/templates/<path:filename>", named("templates"));
  router.get("/uploads/<path:filename>", named("uploads"));
  router.get("/uploads/template_attachments/<path:filename>", named("attachments"));
  router.get("/data/<path:filename>", named("data"));
  router.get("/data/teacher_<teacher_username>/temp_question_images/<path:filename>",
             named("temp"));
  router.get("/data/teacher_<teacher_username>/assignments/<assignment_id>/<file_type>/<path:filename>",
             named("file_type"));
  router.get(
      "/data/teacher_<teacher_username>/assignments/<assignment_id>/<file_type>/<question_index>/<path:filename>",
      named("file_type_question"));
  router.get("/data/teacher_<teacher_username>/assignments/<assignment_id>/questions/<path:filename>",
             named("questions"));
  router.get(
      "/data/teacher_<teacher_username>/assignments/<assignment_id>/student/<student_id>/<path:filename>",
      named("student"));
  router.get(
      "/data/teacher_<teacher_username>/assignments/<assignment_id>/student/<student_id>/question_<question_index>/<path:filename>",
      named("student_question"));
  router.post("/api/submit", named("submit"));
  router.get("/api/teacher/tasks", named("tasks"));
  router.del("/api/teacher/tasks/<task_name>", named("delete_task"));
  router.add({"GET", "PUT"}, "/api/teacher/tasks/<path:task_path>", named("task_meta"));
  router.del("/api/classes/<class_name>", named("delete_class"));
  // This rule is registered after the <class_name> rule, yet it wins for its path because its
  // literal segment is more specific.
  router.del("/api/classes/batch-delete", named("batch_delete"));
  return router;
}

struct Case {
  const char* method;
  const char* path;
  const char* expected;
};

TEST(RouterTest, MatchesTheMostSpecificRuleThatAllowsTheMethod) {
  web::Router router = sample_router();
  // "/templates/" and "/data/teacher_/..." fall back to broader rules because a placeholder may
  // not be empty. "GET /api/submit" passes over the POST-only rule to the catch-all. "DELETE
  // .../tasks/a/b" is 405 because <task_name> holds one segment and only the GET/PUT path rule
  // fits. HEAD is served by a GET rule.
  const Case cases[] = {
      {"GET", "/", "index"},
      {"GET", "/login.html", "static filename=login.html"},
      {"GET", "/js/a/b.js", "static filename=js/a/b.js"},
      {"GET", "/templates/teach/a.html", "templates filename=teach/a.html"},
      {"GET", "/templates/", "static filename=templates/"},
      {"GET", "/uploads/x.png", "uploads filename=x.png"},
      {"GET", "/uploads/template_attachments/a.pdf", "attachments filename=a.pdf"},
      {"GET", "/data/logo.png", "data filename=logo.png"},
      {"GET", "/data/teacher_amy/temp_question_images/q.png",
       "temp filename=q.png teacher_username=amy"},
      {"GET", "/data/teacher_/temp_question_images/q.png",
       "data filename=teacher_/temp_question_images/q.png"},
      {"GET", "/data/teacher_amy/assignments/a1/images/x.png",
       "file_type assignment_id=a1 file_type=images filename=x.png teacher_username=amy"},
      {"GET", "/data/teacher_amy/assignments/a1/images/3/x.png",
       "file_type_question assignment_id=a1 file_type=images filename=x.png question_index=3 "
       "teacher_username=amy"},
      {"GET", "/data/teacher_amy/assignments/a1/questions/x.png",
       "questions assignment_id=a1 filename=x.png teacher_username=amy"},
      {"GET", "/data/teacher_amy/assignments/a1/student/s1/x.png",
       "student assignment_id=a1 filename=x.png student_id=s1 teacher_username=amy"},
      {"GET", "/data/teacher_amy/assignments/a1/student/s1/question_2/x.png",
       "student_question assignment_id=a1 filename=x.png question_index=2 student_id=s1 "
       "teacher_username=amy"},
      {"GET", "/api/submit", "static filename=api/submit"},
      {"POST", "/api/submit", "submit"},
      {"PUT", "/api/submit", "405"},
      {"POST", "/nothing/here", "405"},
      {"GET", "/api/teacher/tasks", "tasks"},
      {"DELETE", "/api/teacher/tasks/quiz", "delete_task task_name=quiz"},
      {"DELETE", "/api/teacher/tasks/a/b", "405"},
      {"PUT", "/api/teacher/tasks/a/b", "task_meta task_path=a/b"},
      {"DELETE", "/api/classes/batch-delete", "batch_delete"},
      {"DELETE", "/api/classes/一班", "delete_class class_name=一班"},
      {"HEAD", "/login.html", "static filename=login.html"},
  };
  for (const Case& test_case : cases) {
    EXPECT_EQ(run(router, test_case.method, test_case.path), test_case.expected)
        << test_case.method << " " << test_case.path;
  }
}

TEST(RouterTest, ReportsAllowedMethodsOfEveryRuleMatchingThePath) {
  web::Router router = sample_router();
  // Three rules fit this path (delete_task, task_meta and the static catch-all), so their methods
  // are joined, and HEAD and OPTIONS appear in the set as well.
  web::RouteMatch match = router.match("PATCH", "/api/teacher/tasks/quiz");
  EXPECT_TRUE(match.path_matched);
  EXPECT_EQ(match.handler, nullptr);
  EXPECT_EQ(match.allowed_methods,
            (std::set<std::string>{"DELETE", "GET", "HEAD", "OPTIONS", "PUT"}));
}

TEST(RouterTest, UnmatchedPathIsNotFound) {
  web::Router router;
  router.post("/api/submit", named("submit"));
  EXPECT_EQ(run(router, "GET", "/elsewhere"), "404");
  // Without a catch-all rule, a trailing slash makes the path differ from "/api/submit" and
  // nothing fits, so even the allowed method gets 404.
  EXPECT_EQ(run(router, "POST", "/api/submit/"), "404");
}

}  // namespace
