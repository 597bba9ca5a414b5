// Storing a page's questions and options in a task folder's metadata over HTTP.

#include "ai_api_fixture.h"

namespace ai_test {
namespace {

namespace fs = std::filesystem;
using TaskQuestionsApiTest = AiApiTest;

// The second question has no options, so the route must store an empty array for question_2 rather
// than leave the key out.
const std::string kStrictPage = R"(<!DOCTYPE html><html><body>
<div class="question" data-qid="a1"><p class="question-text">1. 下列哪个是质数？</p>
  <span class="option" data-value="A">A. 4</span><span class="option" data-value="B">B9</span>
  <span class="option" data-value="C">C 7</span><span class="option" data-value="D">8</span></div>
<div class="question" data-qid="a2"><p class="question-text">2、 最小的自然数是几？</p></div>
</body></html>)";

// Question 2 shrinks to "短" and is dropped as too short, so question 3 is stored as question_2.
// Choice C is only a label and is dropped too.
const std::string kBroadPage = R"(<html><body>
<div class="quiz-item"><h2 class="title">1. 中国的首都是哪里？</h2>
  <div class="choices"><p class="choice" data-value="A">A. 北京</p>
  <p class="choice" data-value="B">B上海</p><p class="choice" data-value="C">C</p></div></div>
<div class="quiz-item"><h2 class="title">2. 短</h2></div>
<div class="quiz-item"><h2 class="title">3. 太阳从哪边升起？</h2></div>
</body></html>)";

// The prompt field is sent but never affects the result. use_local picks the parser by its JSON
// truthiness: broad when truthy, strict otherwise.
Json question_request(const std::string& page, const Json& use_local = false) {
  return {{"teacher", "teach"}, {"activity_id", "quiz"}, {"html_file_path", page},
          {"use_local", use_local}, {"prompt", "ignored"}};
}

Json task_metadata(const fs::path& folder) {
  return common::read_json_file(folder / ".task.json");
}

// The old questions object is replaced as a whole, so question_9 disappears. Unrelated keys such
// as "public" survive. The stored file equals the "data" of the answer. No model request is made
// even though the log says AI mode.
TEST_F(TaskQuestionsApiTest, StrictParserStoresQuestionsAndKeepsOtherKeys) {
  test_support::write_text_file(site() / "quiz/index.html", kStrictPage);
  test_support::write_text_file(site() / "quiz/.task.json",
                                R"({"public": true, "questions": {"question_9": "旧"}})");
  const JsonAnswer answer = post(*admin_, "/api/ai/generate-task-questions",
                                 question_request("quiz/index.html"));
  ASSERT_EQ(answer.status, 200) << answer.body.dump();
  const Json expected = {
      {"public", true},
      {"questions", {{"question_1", "下列哪个是质数？"}, {"question_2", "最小的自然数是几？"}}},
      {"options", {{"question_1", {"A. 4", "B. 9", "C. 7", "D. 8"}}, {"question_2", Json::array()}}}};
  EXPECT_EQ(answer.body, Json({{"success", true}, {"message", "题目生成成功"}, {"data", expected}}));
  EXPECT_EQ(task_metadata(site() / "quiz"), expected);
  const std::string log = server_log();
  for (const std::string line :
       {"=== generate-task-questions 开始处理 ===", "=== generate-task-questions 请求数据 ===",
        "使用 AI 生成模式...", "[DEBUG] 本地解析完成: 2 道题目", "DEBUG: 准备保存 .task.json 到："}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(service_->request_count(), 0u) << "no model is called";
}

// The metadata lands in the activity folder "quiz", not next to the page in "pages". An empty
// result is still a success and writes empty objects.
TEST_F(TaskQuestionsApiTest, StrictParserWithoutQuestionsStoresEmptyObjects) {
  test_support::write_text_file(site() / "pages/plain.html", "<p>没有题目</p>");
  const JsonAnswer answer = post(*admin_, "/api/ai/generate-task-questions",
                                 question_request("pages/plain.html"));
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(task_metadata(site() / "quiz"),
            Json({{"questions", Json::object()}, {"options", Json::object()}}));
}

TEST_F(TaskQuestionsApiTest, BroadParserAndItsFailure) {
  test_support::write_text_file(site() / "quiz/other.html", kBroadPage);
  // Only the JSON falsy values count as false. The string "false" and a non-empty array select the
  // broad parser.
  for (const Json& truthy : {Json(true), Json(1), Json("yes"), Json("false"), Json({1})}) {
    const JsonAnswer answer = post(*admin_, "/api/ai/generate-task-questions",
                                   question_request("quiz/other.html", truthy));
    ASSERT_EQ(answer.status, 200) << truthy.dump();
    EXPECT_EQ(answer.body["data"]["questions"],
              Json({{"question_1", "中国的首都是哪里？"}, {"question_2", "太阳从哪边升起？"}}));
    EXPECT_EQ(answer.body["data"]["options"],
              Json({{"question_1", {"A. 北京", "B. 上海"}}, {"question_2", Json::array()}}));
  }
  EXPECT_NE(server_log().find("使用本地解析模式..."), std::string::npos);

  // With the broad parser, finding nothing is an error. The answer is 400 and .task.json stays as
  // it was.
  test_support::write_text_file(site() / "quiz/none.html", "<p>nothing</p>");
  const Json before = task_metadata(site() / "quiz");
  const JsonAnswer failed = post(*admin_, "/api/ai/generate-task-questions",
                                 question_request("quiz/none.html", true));
  EXPECT_EQ(failed.status, 400);
  EXPECT_EQ(failed.body, Json({{"success", false}, {"message", "本地解析失败，未提取到题目"}}));
  EXPECT_EQ(task_metadata(site() / "quiz"), before) << "not written";

  // Falsy values select the strict parser, which finds nothing in the broad page.
  for (const Json& falsy : {Json(false), Json(nullptr), Json(0), Json(""), Json::array(),
                            Json::object()}) {
    const JsonAnswer answer = post(*admin_, "/api/ai/generate-task-questions",
                                   question_request("quiz/other.html", falsy));
    EXPECT_EQ(answer.body["data"]["questions"], Json::object()) << falsy.dump();
  }
}

// Sign-in is checked before the body is read, so even a non-JSON body gives 401.
TEST_F(TaskQuestionsApiTest, ChecksAndTheirOrder) {
  HttpClient anonymous(server_.port());
  const JsonAnswer unsigned_answer =
      post_raw(anonymous, "/api/ai/generate-task-questions", "junk", "text/plain");
  EXPECT_EQ(unsigned_answer.status, 401);
  EXPECT_EQ(unsigned_answer.body, Json({{"success", false}, {"message", "未登录"}}));

  struct Case {
    Json body;
    int status;
    std::string message;
  };
  // A missing or empty field gives 400. Escaping teacher or activity names give 400. The page path
  // is echoed in the 404 message, whether it leaves the site or names a folder instead of a file.
  const std::vector<Case> cases = {
      {{{"activity_id", "q"}, {"html_file_path", "p.html"}}, 400, "缺少必要参数"},
      {{{"teacher", "teach"}, {"activity_id", ""}, {"html_file_path", "p.html"}}, 400, "缺少必要参数"},
      {{{"teacher", "teach"}, {"activity_id", "q"}}, 400, "缺少必要参数"},
      {{{"teacher", "teach"}, {"activity_id", "../x"}, {"html_file_path", "p.html"}}, 400,
       "无效的任务文件夹路径"},
      {{{"teacher", ".."}, {"activity_id", "q"}, {"html_file_path", "p.html"}}, 400,
       "无效的任务文件夹路径"},
      {{{"teacher", "teach"}, {"activity_id", "made"}, {"html_file_path", "../x/p.html"}}, 404,
       "HTML文件不存在: ../x/p.html"},
      {{{"teacher", "teach"}, {"activity_id", "made"}, {"html_file_path", "made"}}, 404,
       "HTML文件不存在: made"},
  };
  for (const auto& test : cases) {
    const JsonAnswer answer = post(*admin_, "/api/ai/generate-task-questions", test.body);
    EXPECT_EQ(answer.status, test.status) << test.body.dump();
    EXPECT_EQ(answer.body, Json({{"success", false}, {"message", test.message}}));
  }
  // The task folder is created before the page check, but .task.json is written only after a
  // successful parse.
  EXPECT_TRUE(fs::is_directory(site() / "made")) << "the task folder is made before the page check";
  EXPECT_FALSE(fs::exists(site() / "made/.task.json"));

  // Each body is well-formed JSON of the wrong shape or not JSON at all: a non-object, broken
  // text, and a teacher that is a number. All of them end in the 500 path, which logs "生成题目异常: ".
  for (const std::string body : {"[]", "{bad", R"({"teacher":5,"activity_id":"q","html_file_path":"p"})"}) {
    const JsonAnswer answer =
        post_raw(*admin_, "/api/ai/generate-task-questions", body, "application/json");
    EXPECT_EQ(answer.status, 500) << body;
    EXPECT_EQ(answer.body["success"], false);
  }
  EXPECT_NE(server_log().find("生成题目异常: "), std::string::npos);
}

// A teacher whose user name is "admin" is refused like any other teacher, so the right comes from
// the account's role, not its name. The signed-in admin client may write into another teacher's
// site.
TEST_F(TaskQuestionsApiTest, OtherTeachersSites) {
  auto colleague = sign_in_new_teacher("colleague");
  auto named_admin = sign_in_new_teacher("admin");
  test_support::write_text_file(site() / "quiz/index.html", kStrictPage);
  for (HttpClient* client : {colleague.get(), named_admin.get()}) {
    const JsonAnswer refused =
        post(*client, "/api/ai/generate-task-questions", question_request("quiz/index.html"));
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.message(), "无权操作其他教师目录");
  }
  test_support::write_text_file(site("colleague") / "q/index.html", kStrictPage);
  const Json for_colleague = {{"teacher", "colleague"}, {"activity_id", "q"},
                              {"html_file_path", "q/index.html"}};
  EXPECT_EQ(post(*admin_, "/api/ai/generate-task-questions", for_colleague).status, 200);
  EXPECT_EQ(task_metadata(site("colleague") / "q")["questions"].size(), 2u);
}

TEST_F(TaskQuestionsApiTest, PagesThatAreNotUtf8OrOddlyShaped) {
  // The page holds bytes that are not valid UTF-8. Reading fails with 500 before any parsing
  // happens.
  test_support::write_text_file(site() / "quiz/gbk.html", std::string("<p>\xb2\xe2\xca\xd4</p>", 11));
  const JsonAnswer unreadable = post(*admin_, "/api/ai/generate-task-questions",
                                     question_request("quiz/gbk.html"));
  EXPECT_EQ(unreadable.status, 500);
  EXPECT_EQ(unreadable.message().rfind("读取HTML失败: ", 0), 0u) << unreadable.message();

  std::string huge = "<html><body>";
  for (int index = 0; index < 3000; ++index) {
    huge += "<div class=\"question\" data-qid=\"q" + std::to_string(index) +
            "\"><p class=\"question-text\">" + std::to_string(index + 1) + ". 题目文字" +
            std::string(200, 'x') + "</p></div>";
  }
  // An empty page gives zero questions. Unquoted attributes and an unclosed element still give
  // one. 3000 questions with long texts are all stored.
  const std::vector<std::pair<std::string, std::size_t>> pages = {
      {"", 0}, {"<<<>>><div class=\"question\" data-qid=1><p class=question-text>未闭合", 1},
      {huge, 3000}};
  for (const auto& [page, count] : pages) {
    test_support::write_text_file(site() / "quiz/odd.html", page);
    const JsonAnswer answer =
        post(*admin_, "/api/ai/generate-task-questions", question_request("quiz/odd.html"));
    ASSERT_EQ(answer.status, 200) << page.substr(0, 80);
    EXPECT_EQ(answer.body["data"]["questions"].size(), count) << page.substr(0, 80);
  }
}

}  // namespace
}  // namespace ai_test
