// The access-key routes against the real server: every record of an activity as JSON, the
// combined analysis text, and the prompt template for a key.

#include <gtest/gtest.h>

#include "submission_test_support.h"

namespace submission_tests {
namespace {

// Given to teach by set_user_key in SetUpTestSuite; RefusesUnknownKeys shows that only this exact
// spelling works.
const char* const access_key = "k3y-0f-teach";

class AccessKeyApi : public ::testing::Test {
 protected:
  // One server serves the whole suite, so records written by one test remain for the next; each
  // test uses its own activity name (分析, 文本, none).
  static void SetUpTestSuite() {
    server_ = new ServerProcess();
    ASSERT_TRUE(server_->start()) << server_->output();
    set_user_key(*server_, "teach", access_key);
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  HttpClient client() const { return HttpClient(server_->port()); }
  fs::path data_folder(const std::string& task) const {
    // The submission store of one activity: templates/teach/data/<task>.
    return server_->home() / "templates" / "teach" / "data" / task;
  }
  static std::string prompt_template() {
    // Trailing newlines are stripped, so the expected text ends at the last line of the template
    // file.
    std::string text = test_support::read_text_file(fs::path(CLASSROOM_SOURCE_DIR) / "resources" /
                                                    "prompts" / "page_prompt_template.txt");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  static ServerProcess* server_;
};

ServerProcess* AccessKeyApi::server_ = nullptr;

TEST_F(AccessKeyApi, HandsOutEveryRecordWithAddressesForOlderFileEntries) {
  HttpClient http = client();
  MultipartBody body;
  body.field("teacher", "teach").field("activity_id", "分析").field("student_id", "1");
  body.file("files", "a.png", "png bytes");
  ASSERT_EQ(post_multipart(http, body).status, 201);
  // Written straight to disk, bypassing the route: one file entry has a saved_name and one has
  // none.
  test_support::write_text_file(data_folder("分析") / "old.json",
                                R"({"student_id": "2", "_files": [{"saved_name": "x.png"},
                                   {"original_name": "no saved name"}]})");
  test_support::write_text_file(data_folder("分析") / "list.json", R"([1, "two"])");
  test_support::write_text_file(data_folder("分析") / "text.json", R"("plain text")");
  // Each text goes to its own file, named after its hash. None of these eight files becomes a
  // record, as the count of four below shows, and the server logs a warning for them.
  for (const char* skipped : {"5", "true", "null", "{broken", R"("_files")", R"({"_files": 5})",
                              R"({"_files": [3]})", R"(["_files"])"}) {
    test_support::write_text_file(
        data_folder("分析") /
            (std::string("skip") + std::to_string(std::hash<std::string>{}(skipped)) + ".json"),
        skipped);
  }

  // The activity name 分析 is sent percent-encoded as UTF-8.
  const HttpResponse response =
      http.get(std::string("/api/data/") + access_key + "/%E5%88%86%E6%9E%90/all");
  ASSERT_EQ(response.status, 200) << response.body;
  const Json answer = json_of(response);
  // The answer has exactly two members.
  EXPECT_EQ(answer.size(), 2u) << "success and submissions only";
  EXPECT_EQ(answer["success"], true);
  const Json& records = answer["submissions"];
  ASSERT_EQ(records.size(), 4u) << records.dump();
  bool saw_new = false, saw_old = false, saw_list = false, saw_text = false;
  for (const Json& record : records) {
    if (record.is_array()) {
      saw_list = record == Json::parse(R"([1, "two"])");
    } else if (record.is_string()) {
      saw_text = record == "plain text";
    } else if (record["student_id"] == "2") {
      saw_old = true;
      // The address is built from the site's uploads folder and saved_name alone. An entry without
      // saved_name gets the bare folder address, while the new record's address also carries the
      // activity folder 分析.
      EXPECT_EQ(record["_files"][0]["url"], "/templates/teach/uploads/x.png");
      EXPECT_EQ(record["_files"][1]["url"], "/templates/teach/uploads/");
      EXPECT_FALSE(record.contains("_filename"));
    } else {
      saw_new = true;
      const std::string saved = record["_files"][0]["saved_name"];
      EXPECT_EQ(record["_files"][0]["url"], "/templates/teach/uploads/分析/" + saved);
    }
  }
  EXPECT_TRUE(saw_new && saw_old && saw_list && saw_text);
  // The address is added only to the answer; old.json on disk keeps no url.
  EXPECT_EQ(test_support::read_text_file(data_folder("分析") / "old.json").find("url"),
            std::string::npos)
      << "the stored file is not rewritten";
  const std::string log = server_->output();
  EXPECT_NE(log.find("⚠️ 读取提交文件 "), std::string::npos);
}

TEST_F(AccessKeyApi, AnswersAnEmptyListForActivitiesWithoutData) {
  HttpClient http = client();
  const std::string prefix = std::string("/api/data/") + access_key + "/";
  // Dot names, an encoded backslash, an invalid UTF-8 byte and an encoded NUL are all treated as
  // activities with no data: 200 with an empty list, never an error.
  for (const char* task : {"nothing-here", "..", ".", "%2E%2E", "a%5Cb", "%FF", "x%00"}) {
    const HttpResponse response = http.get(prefix + task + "/all");
    EXPECT_EQ(response.status, 200) << task;
    EXPECT_EQ(json_of(response), Json::parse(R"({"success": true, "submissions": []})")) << task;
  }
  // ".." sent unnormalised must not read the site's data folder itself.
  test_support::write_text_file(server_->home() / "templates" / "teach" / "data" / "top.json",
                                R"({"n": "outside any activity"})");
  // Sent unnormalised, ".." must not turn the site's data folder itself into an activity, so
  // top.json stays out of the list.
  EXPECT_EQ(json_of(http.get(prefix + "../all"))["submissions"], Json::array());
}

TEST_F(AccessKeyApi, RefusesUnknownKeys) {
  HttpClient http = client();
  // Keys must match exactly, so case, padding and a trailing NUL all fail. The same bad key gets
  // 404 on /all but 400 with a generic message on /alldata.
  for (const char* key : {"wrong", "%20", "k3y-0f-teach%00", "K3Y-0F-TEACH"}) {
    const HttpResponse all = http.get(std::string("/api/data/") + key + "/x/all");
    EXPECT_EQ(all.status, 404) << key;
    EXPECT_EQ(json_of(all)["message"], "无效的 user_key");
    const HttpResponse text = http.get(std::string("/api/data/") + key + "/x/alldata");
    EXPECT_EQ(text.status, 400) << key;
    EXPECT_EQ(json_of(text)["message"], "获取数据失败");
  }
}

TEST_F(AccessKeyApi, WrapsTheRecordsIntoTheAnalysisText) {
  HttpClient http = client();
  const HttpResponse empty = http.get(std::string("/api/data/") + access_key + "/none/alldata");
  ASSERT_EQ(empty.status, 200);
  EXPECT_EQ(empty.header("Content-Type"), "text/plain; charset=utf-8");
  // With no records, the text is the template, a fixed lead-in, "[]" and a fixed closing request.
  EXPECT_EQ(empty.body,
            prompt_template() +
                "\n\n以上是已提交的全部数据：\n[]\n\n请按用户要求进行分析，生成一个分析报告网页。");

  ASSERT_EQ(
      post_json(
          http,
          {{"teacher", "teach"}, {"activity_id", "文本"}, {"student_id", "8"}, {"答案", "甲"}})
          .status,
      201);
  const Json records = json_of(
      http.get(std::string("/api/data/") + access_key + "/%E6%96%87%E6%9C%AC/all"))["submissions"];
  const HttpResponse text =
      http.get(std::string("/api/data/") + access_key + "/%E6%96%87%E6%9C%AC/alldata");
  // The records from /all are embedded with an indent of 2. The third dump argument false leaves
  // non-ASCII text unescaped, which the check for "答案": "甲" relies on.
  EXPECT_EQ(text.body, prompt_template() + "\n\n以上是已提交的全部数据：\n" +
                           records.dump(2, ' ', false) +
                           "\n\n请按用户要求进行分析，生成一个分析报告网页。");
  EXPECT_NE(text.body.find("\"答案\": \"甲\""), std::string::npos);
}

TEST_F(AccessKeyApi, GivesThePromptTemplateForAKey) {
  HttpClient http = client();
  const HttpResponse response = http.get(std::string("/api/deepseek-info?user_key=") + access_key);
  ASSERT_EQ(response.status, 200);
  const Json answer = json_of(response);
  std::vector<std::string> keys;
  for (const auto& item : answer.items()) keys.push_back(item.key());
  // Exactly these three members, in this order.
  EXPECT_EQ(keys, (std::vector<std::string>{"success", "teacher", "prompt_template"}));
  EXPECT_EQ(answer["teacher"], "teach");
  EXPECT_EQ(answer["prompt_template"], prompt_template());

  // A missing or empty key gets 400; a key that is unknown or not valid UTF-8 gets 404.
  const std::vector<std::tuple<std::string, int, std::string>> refusals = {
      {"/api/deepseek-info", 400, "缺少 user_key"},
      {"/api/deepseek-info?user_key=", 400, "缺少 user_key"},
      {"/api/deepseek-info?user_key=nope", 404, "无效的 user_key"},
      {"/api/deepseek-info?user_key=%FF", 404, "无效的 user_key"}};
  for (const auto& [target, status, message] : refusals) {
    const HttpResponse refused = http.get(target);
    EXPECT_EQ(refused.status, status) << target;
    EXPECT_EQ(json_of(refused)["message"], message) << target;
  }
}

}  // namespace
}  // namespace submission_tests
