// Page generation over HTTP against a local chat-completions service: check order, file names,
// reference blocks, the prompt as assembled, rotation and every failure's answer.

#include "ai_api_fixture.h"
#include "ai_services/page_prompt.h"
#include "common/time_stamps.h"

namespace ai_test {
namespace {

namespace fs = std::filesystem;
using GeneratePageApiTest = AiApiTest;

// Expected prompts are built from the same default template the server uses, so template changes
// do not break the comparisons.
const std::string& prompt_template() { return submissions::default_prompt_template(); }

Json page_request(const std::string& file_name, const std::string& folder = "unit1") {
  return {{"prompt", "做一个分数测验"}, {"targetFolder", folder}, {"fileName", file_name}};
}

// Folder and file name are trimmed. The name becomes stem + "_" + model suffix + ".html", so "
// 测验.htm " gives "测验_-plus.html" under the default fixed model. "{{teacher}}" in the user's text
// is replaced by the teacher name, while "{{activity_id}}" from the template stays. With no
// references, the reference part is "无参考文件".
TEST_F(GeneratePageApiTest, SavesThePageAndSendsTheAssembledPrompt) {
  const JsonAnswer answer = post(*admin_, "/api/ai/generate-page",
                                 {{"prompt", "做一个分数测验 {{teacher}}"},
                                  {"targetFolder", "  unit1/quiz  "},
                                  {"fileName", " 测验.htm "}});
  ASSERT_EQ(answer.status, 200) << answer.body.dump();
  EXPECT_EQ(answer.body, Json({{"success", true},
                               {"fileUrl", "/templates/teach/unit1/quiz/测验_-plus.html"},
                               {"message", "网页生成成功"}}));
  EXPECT_EQ(test_support::read_text_file(site() / "unit1/quiz/测验_-plus.html"), kGeneratedPage);
  EXPECT_FALSE(fs::exists(site() / "unit1/quiz/.task.json")) << "no metadata is written";

  const std::string expected = ai_services::assemble_prompt(
      prompt_template(), "做一个分数测验 {{teacher}}", "无参考文件", "teach", "unit1/quiz");
  EXPECT_EQ(last_prompt(), expected);
  EXPECT_NE(expected.find("做一个分数测验 teach"), std::string::npos);
  EXPECT_NE(expected.find("{{activity_id}}"), std::string::npos);
  const Json sent = model_requests().back();
  EXPECT_EQ(sent["model"], "qwen3.5-plus");
  // max_tokens is a fixed 30000.
  EXPECT_EQ(sent["max_tokens"], 30000);
  // The chat request goes to the configured base path plus "/chat/completions".
  EXPECT_EQ(service_->requests().back().target, std::string(kTextPath) + "/chat/completions");

  // "参考文件内容长度: 5 字符" reports the five characters of "无参考文件", so the length is counted in
  // characters rather than UTF-8 bytes.
  const std::string log = server_log();
  for (const std::string line :
       {"\n=== 进入 /ai/generate-page ===\n", "🔄 使用模型: qwen3.5-plus, 后缀: -plus\n",
        "📝 最终文件名: 测验_-plus.html\n", "📄 参考文件内容长度: 5 字符\n",
        "【DEBUG】完整提示词内容：\n", "✅ 网页已保存至: "}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

// Unlike generate-image, input checks run before sign-in here. An anonymous caller with complete
// input is the only case that gets 403, and blank-field cases answer 200 with success false.
TEST_F(GeneratePageApiTest, InputChecksComeBeforeTheSignInCheck) {
  HttpClient anonymous(server_.port());
  struct Case {
    Json body;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{"targetFolder", "a"}, {"fileName", "b"}}, 200, "提示词不能为空"},
      {{{"prompt", "p"}, {"targetFolder", "   "}, {"fileName", "b"}}, 200, "保存文件夹不能为空"},
      {{{"prompt", "p"}, {"targetFolder", "a"}, {"fileName", ""}}, 200, "文件名不能为空"},
      {{{"prompt", "p"}, {"targetFolder", "a"}, {"fileName", "b"}}, 403, "请先登录"},
  };
  for (const auto& test : cases) {
    const JsonAnswer answer = post(anonymous, "/api/ai/generate-page", test.body);
    EXPECT_EQ(answer.status, test.status) << test.body.dump();
    EXPECT_EQ(answer.body, Json({{"success", false}, {"message", test.message}}));
  }
  EXPECT_EQ(service_->request_count(), 0u);
}

// An ".html" ending is kept in its own case. Any other extension is replaced by ".html" (the image
// route appends instead). Directories are dropped and spaces become "_". A second page with the
// same name overwrites the first.
TEST_F(GeneratePageApiTest, FileNamesAndReplacement) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"quiz", "quiz_-plus.html"},
      {"quiz.HTML", "quiz_-plus.HTML"},
      {"quiz.txt", "quiz_-plus.html"},
      {"a/b/quiz.html", "quiz_-plus.html"},
      {"../../evil name.html", "evil_name_-plus.html"},
  };
  for (const auto& [requested, saved] : cases) {
    const JsonAnswer answer = post(*admin_, "/api/ai/generate-page", page_request(requested));
    EXPECT_EQ(answer.body["fileUrl"], "/templates/teach/unit1/" + saved) << requested;
    EXPECT_TRUE(fs::is_regular_file(site() / "unit1" / saved)) << requested;
  }
  // chat_answer wraps the given HTML as a completion reply. This second version must replace the
  // first file's content.
  respond_with([](const RecordedRequest&) {
    return CannedAnswer{200, chat_answer("<html>第二版</html>")};
  });
  ASSERT_EQ(post(*admin_, "/api/ai/generate-page", page_request("quiz")).status, 200);
  EXPECT_EQ(test_support::read_text_file(site() / "unit1/quiz_-plus.html"), "<html>第二版</html>");
}

// Each requested reference gives one block, in request order. A readable file inside the site
// gives "--- 文件 <name> ---" and its text. A missing path, a path leaving the site, an absolute
// path or a folder gives "(不存在)" with the path as sent. Content that is not UTF-8 gives "读取失败"
// plus the decoder message. Blocks are joined by newlines, with none at the end.
TEST_F(GeneratePageApiTest, PickedReferencesGiveTheirBlocks) {
  test_support::write_text_file(site() / "refs/style.html", "<style>p{}</style>");
  // The explicit length keeps the exact bytes. The leading 0x89 byte is what the decoder message
  // reports.
  test_support::write_text_file(site() / "refs/logo.png", std::string("\x89PNG\r\n", 6));
  // This file lies in another teacher's site and is reachable from here only through "..".
  test_support::write_text_file(server_.home() / "templates/teach2/secret.html", "秘密");
  const Json body = {{"prompt", "仿照参考"},
                     {"targetFolder", "out"},
                     {"fileName", "p"},
                     {"referenceFiles",
                      {"refs/missing.html", "refs/style.html", "../teach2/secret.html",
                       "/etc/hostname", "refs/logo.png", "refs"}}};
  ASSERT_EQ(post(*admin_, "/api/ai/generate-page", body).status, 200);
  const std::string references =
      "--- 文件 refs/missing.html (不存在) ---\n"
      "--- 文件 style.html ---\n<style>p{}</style>\n"
      "--- 文件 ../teach2/secret.html (不存在) ---\n"
      "--- 文件 /etc/hostname (不存在) ---\n"
      "--- 文件 logo.png (读取失败: invalid UTF-8: byte 0x89 at position 0) ---\n"
      "--- 文件 refs (不存在) ---";
  EXPECT_EQ(last_prompt(),
            ai_services::assemble_prompt(prompt_template(), "仿照参考", references, "teach", "out"));
}

// A 1 MiB prompt reaches the model unchanged, with no truncation on the way.
TEST_F(GeneratePageApiTest, LargePromptGoesThroughWhole) {
  const std::string large(1024 * 1024, 'x');
  const JsonAnswer answer = post(*admin_, "/api/ai/generate-page",
                                 {{"prompt", large}, {"targetFolder", "big"}, {"fileName", "big"}});
  ASSERT_EQ(answer.status, 200);
  EXPECT_NE(last_prompt().find(large), std::string::npos);
}

// Malformed bodies all end in 500 with a message starting "服务器内部错误: " and an exception log line.
// These are non-objects, unparsable JSON, form encoding, wrong field types, and referenceFiles
// that is not an array of strings. None reaches the service.
TEST_F(GeneratePageApiTest, BodiesOfTheWrongTypes) {
  struct Case {
    std::string body;
    std::string content_type;
  };
  const std::vector<Case> cases = {
      {"[1]", "application/json"},
      {"\"text\"", "application/json"},
      {"{bad", "application/json"},
      {"prompt=x", "application/x-www-form-urlencoded"},
      {R"({"prompt":5,"targetFolder":"a","fileName":"b"})", "application/json"},
      {R"({"prompt":"p","targetFolder":["a"],"fileName":"b"})", "application/json"},
      {R"({"prompt":"p","targetFolder":"a","fileName":"b","referenceFiles":"x.html"})",
       "application/json"},
      {R"({"prompt":"p","targetFolder":"a","fileName":"b","referenceFiles":[1]})",
       "application/json"},
  };
  for (const auto& test : cases) {
    const JsonAnswer answer =
        post_raw(*admin_, "/api/ai/generate-page", test.body, test.content_type);
    EXPECT_EQ(answer.status, 500) << test.body;
    EXPECT_EQ(answer.message().rfind("服务器内部错误: ", 0), 0u) << answer.body.dump();
  }
  EXPECT_EQ(service_->request_count(), 0u);
  EXPECT_NE(server_log().find("🔥 生成网页异常: "), std::string::npos);
}

// A folder escape is refused with 400 before any model call. Each model failure (HTTP 401, a
// non-JSON body, no choices, empty extracted HTML) answers the same 500. Only the log tells them
// apart, and empty HTML counts as a failure.
TEST_F(GeneratePageApiTest, FailuresOfFolderConfigurationAndModel) {
  const JsonAnswer escape = post(*admin_, "/api/ai/generate-page", page_request("p", "../other"));
  EXPECT_EQ(escape.status, 400);
  EXPECT_EQ(escape.message(), "无效的文件夹路径");
  EXPECT_EQ(service_->request_count(), 0u);

  struct ModelCase {
    CannedAnswer answer;
    std::string log_line;
  };
  const std::vector<ModelCase> model_cases = {
      {{401, R"({"error":"invalid key"})"}, "❌ AI API请求失败，状态码 401"},
      {{200, "not json", "text/plain"}, "❌ call_ai_model_for_html 异常: "},
      {{200, R"({"id":"x"})"}, "❌ AI 响应中没有 choices"},
      {{200, chat_answer("")}, "✅ 提取后 HTML 长度: 0 字符"},
  };
  for (const auto& test : model_cases) {
    respond_with([&](const RecordedRequest&) { return test.answer; });
    const JsonAnswer answer =
        post(*admin_, "/api/ai/generate-page", page_request("failed", "empty-target"));
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.body, Json({{"success", false}, {"message", "AI生成失败"}}));
    EXPECT_NE(server_log().find(test.log_line), std::string::npos) << test.log_line;
  }
  EXPECT_TRUE(fs::is_directory(site() / "empty-target"));
  EXPECT_TRUE(fs::is_empty(site() / "empty-target")) << "nothing written when the model fails";

  // Config problems are reported only after the input checks. An empty base_url gives its own
  // message, and an empty text_model object answers 500 "文本模型未配置".
  Json config = get(*admin_, "/api/ai/config").body["config"];
  config["text_model"]["base_url"] = "";
  ASSERT_EQ(post(*admin_, "/api/ai/config", config).status, 200);
  EXPECT_EQ(post(*admin_, "/api/ai/generate-page", page_request("p")).message(),
            "文本模型 base_url 未配置");
  config["text_model"] = Json::object();
  ASSERT_EQ(post(*admin_, "/api/ai/config", config).status, 200);
  const JsonAnswer missing = post(*admin_, "/api/ai/generate-page", page_request("p"));
  EXPECT_EQ(missing.status, 500);
  EXPECT_EQ(missing.message(), "文本模型未配置");
}

// Four pages over three models give the sequence a, b, c, a. The suffixes are the last five
// characters: "qwen-a-model" gives "model", "qwen-c-turbo" gives "turbo", and three-character
// "m-b" stays whole. The cursor ends at 4 mod 3 = 1.
TEST_F(GeneratePageApiTest, RotationSequenceAndSuffixes) {
  Json config = get(*admin_, "/api/ai/config").body["config"];
  config["text_model"]["model"] = "";
  config["text_model"]["available_models"] = {"qwen-a-model", "m-b", "qwen-c-turbo"};
  ASSERT_EQ(post(*admin_, "/api/ai/config", config).status, 200);
  std::vector<std::string> file_urls;
  for (int call = 0; call < 4; ++call) {
    file_urls.push_back(
        post(*admin_, "/api/ai/generate-page", page_request("r")).body["fileUrl"].get<std::string>());
  }
  std::vector<std::string> models;
  for (const Json& request : model_requests()) models.push_back(request["model"]);
  EXPECT_EQ(models,
            (std::vector<std::string>{"qwen-a-model", "m-b", "qwen-c-turbo", "qwen-a-model"}));
  EXPECT_EQ(file_urls, (std::vector<std::string>{
                           "/templates/teach/unit1/r_model.html", "/templates/teach/unit1/r_m-b.html",
                           "/templates/teach/unit1/r_turbo.html", "/templates/teach/unit1/r_model.html"}));
  EXPECT_EQ(get(*admin_, "/api/ai/config").body["config"]["current_model_index"], 1);
}

// On this route sign-in comes first, even for an empty text body. Then an empty "teacher" gives
// 400. A blank prompt, an empty target folder, or a reference folder that is missing or outside
// the site gives 200 with success false.
TEST_F(GeneratePageApiTest, FromFolderChecksInOrder) {
  HttpClient anonymous(server_.port());
  EXPECT_EQ(post_raw(anonymous, "/api/ai/generate-page-from-folder", "", "text/plain").status, 403);
  struct Case {
    Json body;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{"teacher", ""}, {"prompt", "p"}, {"targetFolder", "t"}}, 400, "未指定教师"},
      {{{"prompt", "  "}, {"targetFolder", "t"}}, 200, "提示词不能为空"},
      {{{"prompt", "p"}, {"targetFolder", ""}}, 200, "目标文件夹不能为空"},
      {{{"prompt", "p"}, {"targetFolder", "t"}, {"folderPath", "nowhere"}}, 200, "参考文件夹不存在"},
      {{{"prompt", "p"}, {"targetFolder", "t"}, {"folderPath", "../teach2"}}, 200,
       "参考文件夹不存在"},
  };
  for (const auto& test : cases) {
    const JsonAnswer answer = post(*admin_, "/api/ai/generate-page-from-folder", test.body);
    EXPECT_EQ(answer.status, test.status) << test.body.dump();
    EXPECT_EQ(answer.body, Json({{"success", false}, {"message", test.message}}));
  }
  EXPECT_EQ(service_->request_count(), 0u);

  const JsonAnswer escape = post(*admin_, "/api/ai/generate-page-from-folder",
                                 {{"prompt", "p"}, {"targetFolder", "../other"}});
  // A target folder that leaves the site answers 200 with success false and a distinct message,
  // and nothing is created beside the teacher's site.
  EXPECT_EQ(escape.status, 200);
  EXPECT_EQ(escape.body, Json({{"success", false}, {"message", "目标文件夹路径无效"}}));
  EXPECT_EQ(service_->request_count(), 1u) << "the model was called before the folder check";
  EXPECT_FALSE(fs::exists(server_.home() / "templates/other"));
}

// The leading spaces are trimmed and the text before the full-width comma becomes the name's
// start. Then "_" + suffix + "_" + a "%Y%m%d_%H%M%S" stamp (15 characters) + ".html" (5) are
// appended. The answer repeats the name and gives a folder-relative message.
TEST_F(GeneratePageApiTest, FromFolderNamesPagesAfterTheRequestAndTheTime) {
  const JsonAnswer answer = post(*admin_, "/api/ai/generate-page-from-folder",
                                 {{"prompt", "  做一个分数测验页面，含5道题"}, {"targetFolder", "lesson"}});
  ASSERT_EQ(answer.status, 200);
  const std::string file_name = answer.body["filename"];
  ASSERT_EQ(file_name.rfind("做一个分数测验页面_-plus_", 0), 0u) << file_name;
  EXPECT_EQ(file_name.size(), std::string("做一个分数测验页面_-plus_").size() + 15 + 5);
  EXPECT_EQ(answer.body, Json({{"success", true},
                               {"filename", file_name},
                               {"fileUrl", "/templates/teach/lesson/" + file_name},
                               {"message", "网页生成成功，已保存到 lesson/" + file_name}}));
  EXPECT_EQ(test_support::read_text_file(site() / "lesson" / file_name), kGeneratedPage);

  // Names of the coming seconds already taken: the counter is added before ".html".
  const auto now = std::chrono::system_clock::now();
  for (int second = 0; second < 30; ++second) {
    const std::time_t moment = std::chrono::system_clock::to_time_t(now + std::chrono::seconds(second));
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", std::localtime(&moment));
    test_support::write_text_file(site() / "lesson" / ("新页面_-plus_" + std::string(stamp) + ".html"),
                                  "taken");
  }
  const JsonAnswer second = post(*admin_, "/api/ai/generate-page-from-folder",
                                 {{"prompt", "！？"}, {"targetFolder", "lesson"}});
  const std::string second_name = second.body["filename"];
  EXPECT_EQ(second_name.rfind("新页面_-plus_", 0), 0u) << second_name;
  EXPECT_NE(second_name.find("_1.html"), std::string::npos) << second_name;
}

// With selectedFiles, only those are read, and a missing one gets "(不存在)". Without them, every
// file directly in folderPath is read, dotfiles included. Unreadable content gets "(无法读取)", unlike
// "读取失败" on the other route, and subfolders are skipped. Listing order is not asserted, hence the
// find checks.
TEST_F(GeneratePageApiTest, FromFolderReferenceSelection) {
  test_support::write_text_file(site() / "refs/page.html", "<p>参考</p>");
  test_support::write_text_file(site() / "refs/img.png", std::string("\xff\xd8\xff\xe0", 4));
  test_support::write_text_file(site() / "refs/.task.json", "{\"public\": true}");
  test_support::write_text_file(site() / "refs/sub/deep.html", "deep");

  ASSERT_EQ(post(*admin_, "/api/ai/generate-page-from-folder",
                 {{"prompt", "做"}, {"targetFolder", "t"}, {"folderPath", "refs"},
                  {"selectedFiles", {"refs/none.html", "refs/page.html"}}})
                .status,
            200);
  EXPECT_EQ(last_prompt(), ai_services::assemble_prompt(
                               prompt_template(), "做",
                               "--- 文件 refs/none.html (不存在) ---\n--- 文件 page.html ---\n<p>参考</p>",
                               "teach", "t"));

  ASSERT_EQ(post(*admin_, "/api/ai/generate-page-from-folder",
                 {{"prompt", "做"}, {"targetFolder", "t"}, {"folderPath", "refs"}})
                .status,
            200);
  const std::string prompt = last_prompt();
  EXPECT_NE(prompt.find("--- 文件 page.html ---\n<p>参考</p>"), std::string::npos);
  EXPECT_NE(prompt.find("--- 文件 img.png (无法读取) ---"), std::string::npos);
  EXPECT_NE(prompt.find("--- 文件 .task.json ---\n{\"public\": true}"), std::string::npos);
  EXPECT_EQ(prompt.find("deep"), std::string::npos) << "subfolders are not entered";

  // "{{ref_content}}" written in the user's own prompt is also replaced, here by "无参考文件", since no
  // folder was given.
  ASSERT_EQ(post(*admin_, "/api/ai/generate-page-from-folder",
                 {{"prompt", "{{ref_content}}"}, {"targetFolder", "t"}})
                .status,
            200);
  EXPECT_EQ(last_prompt(), ai_services::assemble_prompt(prompt_template(), "无参考文件",
                                                        "无参考文件", "teach", "t"));
}

// A teacher who is not the site's admin client is refused with 403 for another teacher's site
// before any model call, even when their account is named "admin". Without "teacher", a page goes
// to the caller's own site. The admin client may target a colleague, and the prompt then names the
// colleague's template path.
TEST_F(GeneratePageApiTest, FromFolderIntoAnotherTeachersSite) {
  auto colleague = sign_in_new_teacher("colleague");
  auto named_admin = sign_in_new_teacher("admin");
  const Json into_teach = {{"teacher", "teach"}, {"prompt", "页面"}, {"targetFolder", "t"}};
  for (HttpClient* client : {colleague.get(), named_admin.get()}) {
    const JsonAnswer refused = post(*client, "/api/ai/generate-page-from-folder", into_teach);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.message(), "无权操作其他教师目录");
  }
  EXPECT_EQ(service_->request_count(), 0u);

  const JsonAnswer own = post(*colleague, "/api/ai/generate-page-from-folder",
                              {{"prompt", "页面"}, {"targetFolder", "mine"}});
  EXPECT_EQ(own.status, 200);
  EXPECT_EQ(own.body["fileUrl"].get<std::string>().rfind("/templates/colleague/mine/页面_-plus_", 0),
            0u);

  const JsonAnswer by_admin = post(*admin_, "/api/ai/generate-page-from-folder",
                                   {{"teacher", "colleague"}, {"prompt", "页面"}, {"targetFolder", "x"}});
  ASSERT_EQ(by_admin.status, 200);
  EXPECT_TRUE(fs::is_regular_file(site("colleague") / "x" / by_admin.body["filename"].get<std::string>()));
  EXPECT_NE(last_prompt().find("/templates/colleague/"), std::string::npos);
}

// This route answers 401, not 403, with its own "未登录" message when the caller is not signed in.
TEST_F(GeneratePageApiTest, InteractiveTemplatesNeedSignIn) {
  HttpClient anonymous(server_.port());
  const JsonAnswer refused = get(anonymous, "/api/interactive-templates");
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.body, Json({{"success", false}, {"message", "未登录"}}));
  const JsonAnswer listed = get(*admin_, "/api/interactive-templates");
  EXPECT_EQ(listed.status, 200);
  EXPECT_EQ(listed.body["success"], true);
  EXPECT_TRUE(listed.body["templates"].is_array());
}

}  // namespace
}  // namespace ai_test
