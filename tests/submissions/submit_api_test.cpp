// POST /api/submit against the real server: both request forms, the stored record byte for
// byte, uploads, and tables of refused requests that must write nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "submission_test_support.h"

namespace submission_tests {
namespace {

// The group captures the sanitized student part between the seconds stamp and the random suffix.
// Because .* is greedy and then backtracks, a part that itself contains underscores is captured
// whole.
const std::regex record_name_pattern(R"(\d{8}_\d{6}_(.*)_[0-9a-f]{8}\.json)");
// The fraction is optional and, when present, has exactly six digits, so timestamps with or
// without microseconds both match.
const std::regex iso_stamp_pattern(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{6})?)");

// All tests in the suite share one server process started once, so files from earlier tests
// remain. Each test therefore writes to activity names no other test uses.
class SubmitApi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new ServerProcess();
    ASSERT_TRUE(server_->start()) << server_->output();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  // Each call makes a new client aimed at the shared server's port.
  HttpClient client() const { return HttpClient(server_->port()); }
  const fs::path& home() const { return server_->home(); }
  fs::path templates() const { return home() / "templates"; }

  // The one record of an activity, as text.
  std::string only_record_text(const std::string& teacher, const std::string& task) {
    const auto files = record_files(home(), teacher, task);
    // Exactly one file is expected, which holds only because each test writes each activity once.
    EXPECT_EQ(files.size(), 1u);
    // An empty string on no files makes the caller's Json::parse fail loudly instead of reading
    // front() of an empty vector.
    return files.empty() ? "" : test_support::read_text_file(files.front());
  }

  // Created in SetUpTestSuite and deleted in TearDownTestSuite; null outside the suite.
  static ServerProcess* server_;
};

ServerProcess* SubmitApi::server_ = nullptr;

// Lists keys in the object's own iteration order, which the tests use to check field order in
// answers and records.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

TEST_F(SubmitApi, StoresAJsonSubmissionExactlyAsSpecified) {
  HttpClient http = client();
  const HttpResponse response = post_json(
      http, Json::parse(R"({"teacher": "teach", "activity_id": "课堂练习", "student_id": "12",
                            "answer1": "B"})"));
  // 201 is the only success status these tests accept from /api/submit.
  ASSERT_EQ(response.status, 201) << response.body;
  const Json answer = json_of(response);
  // The answer must have exactly these four keys, in this order.
  EXPECT_EQ(keys_of(answer),
            (std::vector<std::string>{"success", "message", "filename", "file_count"}));
  EXPECT_EQ(answer["success"], true);
  EXPECT_EQ(answer["message"], "提交成功");
  EXPECT_EQ(answer["file_count"], 0);

  const std::string name = answer["filename"];
  std::smatch match;
  ASSERT_TRUE(std::regex_match(name, match, record_name_pattern)) << name;
  // The string "12" passes through sanitizing unchanged into the name.
  EXPECT_EQ(match[1], "12");
  const fs::path record_path = templates() / "teach" / "data" / "课堂练习" / name;
  ASSERT_TRUE(fs::is_regular_file(record_path));
  // The uploads folder for the activity is created even though no file was sent.
  EXPECT_TRUE(fs::is_directory(templates() / "teach" / "uploads" / "课堂练习"));

  const std::string text = test_support::read_text_file(record_path);
  const Json record = Json::parse(text);
  const std::string stamp = record["_server_timestamp"];
  EXPECT_TRUE(std::regex_match(stamp, iso_stamp_pattern)) << stamp;
  // The whole stored text is compared byte for byte, with only the read-back timestamp spliced in.
  // With no uploads, _files is an empty array.
  EXPECT_EQ(text,
            "{\n"
            "  \"teacher\": \"teach\",\n"
            "  \"activity_id\": \"课堂练习\",\n"
            "  \"task_name\": \"课堂练习\",\n"
            "  \"student_id\": \"12\",\n"
            "  \"_server_timestamp\": \"" +
                stamp +
                "\",\n"
                "  \"_files\": [],\n"
                "  \"answer1\": \"B\"\n"
                "}");
  // The file name's stamp is the same local time as the record's, to the second (or the next).
  const std::string file_stamp = name.substr(0, 15);
  // Rewrites the record stamp into the name's form: "2026-04-17T09:59:39.5" becomes
  // "20260417_095939". Both strings are fixed width, so text order matches time order.
  const std::string record_second = stamp.substr(0, 4) + stamp.substr(5, 2) + stamp.substr(8, 2) +
                                    "_" + stamp.substr(11, 2) + stamp.substr(14, 2) +
                                    stamp.substr(17, 2);
  // The file name's stamp may not be later than the record's second; the record's timestamp may
  // fall in the next second.
  EXPECT_LE(file_stamp, record_second);
}

// "task" alone names both the folder and activity_id, and an empty activity_id falls back to task.
// Otherwise the folder and task_name are the last component of activity_id under either separator,
// while activity_id is stored as sent.
TEST_F(SubmitApi, NamesTheActivityByTaskOrByTheLastComponent) {
  struct Case {
    Json body;
    std::string task;
    std::string stored_activity;
  };
  const std::vector<Case> cases = {
      {{{"teacher", "teach"}, {"task", "别名任务"}, {"student_id", "1"}}, "别名任务", "别名任务"},
      {{{"teacher", "teach"}, {"activity_id", ""}, {"task", "空标识"}, {"student_id", "1"}},
       "空标识",
       "空标识"},
      {{{"teacher", "teach"}, {"activity_id", "单元一/课堂Y"}, {"student_id", "1"}},
       "课堂Y",
       "单元一/课堂Y"},
      {{{"teacher", "teach"}, {"activity_id", "单元一\\反斜杠"}, {"student_id", "1"}},
       "反斜杠",
       "单元一\\反斜杠"},
  };
  HttpClient http = client();
  for (const Case& test : cases) {
    ASSERT_EQ(post_json(http, test.body).status, 201) << test.body.dump();
    const Json record = Json::parse(only_record_text("teach", test.task));
    EXPECT_EQ(record["activity_id"], test.stored_activity);
    EXPECT_EQ(record["task_name"], test.task);
    // "task" is used to pick the activity and is not copied into the record as a further key.
    EXPECT_FALSE(record.contains("task")) << "task is never a further key";
  }
}

// The student identifier keeps its JSON type in the record (12 stays a number), while the file
// name gets the sanitized text. ".." stays ".." because it sits between underscores inside the
// name, not as a path component.
TEST_F(SubmitApi, KeepsTheStudentIdentifierAsSentAndMakesItSafeInTheFileName) {
  struct Case {
    Json student;
    std::string name_part;
  };
  const std::vector<Case> cases = {
      {"a/b", "a_b"}, {12, "12"}, {"x:y*z?", "x_y_z_"}, {"..", ".."}, {"张三", "张三"}};
  HttpClient http = client();
  // The counter gives each case its own activity, so only_record_text finds exactly one record.
  int index = 0;
  for (const Case& test : cases) {
    const std::string task = "学号" + std::to_string(index++);
    const HttpResponse response = post_json(
        http, {{"teacher", "teach"}, {"activity_id", task}, {"student_id", test.student}});
    ASSERT_EQ(response.status, 201) << response.body;
    std::smatch match;
    const std::string name = json_of(response)["filename"];
    ASSERT_TRUE(std::regex_match(name, match, record_name_pattern)) << name;
    EXPECT_EQ(match[1], test.name_part);
    EXPECT_EQ(Json::parse(only_record_text("teach", task))["student_id"], test.student);
  }
}

TEST_F(SubmitApi, LetsAPageReplaceTheServerValuesItSends) {
  HttpClient http = client();
  ASSERT_EQ(post_json(http, Json::parse(R"({"_files": ["own"], "teacher": "teach",
      "activity_id": "自带字段", "student_id": "7", "_server_timestamp": "page time",
      "task_name": "page task", "_meta": {"v": 1}})"))
                .status,
            201);
  const Json record = Json::parse(only_record_text("teach", "自带字段"));
  // Page-sent server keys keep their server positions with the page's values, and the extra _meta
  // follows them.
  EXPECT_EQ(keys_of(record),
            (std::vector<std::string>{"teacher", "activity_id", "task_name", "student_id",
                                      "_server_timestamp", "_files", "_meta"}));
  EXPECT_EQ(record["_server_timestamp"], "page time");
  EXPECT_EQ(record["_files"], Json::array({"own"}));
  EXPECT_EQ(record["task_name"], "page task");
  // The folder is named from activity_id, not from the page's own task_name.
  EXPECT_TRUE(fs::is_directory(templates() / "teach" / "data" / "自带字段"));
}

TEST_F(SubmitApi, StoresAMultipartSubmissionWithItsFiles) {
  // Binary content with NUL bytes and a line starting with dashes; the explicit length 30 keeps
  // the NULs in the string.
  const std::string png("\x89PNG\r\n\x1a\n\0\0binary\r\n--not-a-boundary", 30);
  const std::string docx(70000, 'd');
  MultipartBody body;
  // The empty teacher field is filled from data's teacher, but data's student_id does not replace
  // the given field. Unlisted fields are not stored. Only "files" parts with a non-empty filename
  // are saved, so file_count is 2.
  body.field("teacher", "")
      .field("activity_id", "作品上传")
      .field("student_id", "80250538")
      .field("data", R"({"teacher": "teach", "score": 90, "student_id": "ignored"})")
      .field("unlisted", "not stored")
      .file("files", "照片.PNG", png, "image/png")
      .file("files", "", "skipped")
      .file("other_field", "ignored.png", "ignored")
      .file("files", "../../报告.docx", docx);
  HttpClient http = client();
  const HttpResponse response = post_multipart(http, body);
  ASSERT_EQ(response.status, 201) << response.body;
  EXPECT_EQ(json_of(response)["file_count"], 2);

  const Json record = Json::parse(only_record_text("teach", "作品上传"));
  EXPECT_EQ(keys_of(record),
            (std::vector<std::string>{"teacher", "activity_id", "task_name", "student_id",
                                      "_server_timestamp", "_files", "score"}));
  EXPECT_EQ(record["teacher"], "teach");
  EXPECT_EQ(record["student_id"], "80250538");
  EXPECT_EQ(record["score"], 90);
  const Json& files = record["_files"];
  ASSERT_EQ(files.size(), 2u);
  const std::vector<std::pair<std::string, std::string>> expected = {{"照片.PNG", "png"},
                                                                     {"../../报告.docx", "docx"}};
  const std::vector<const std::string*> contents = {&png, &docx};
  // Upload names reuse the record name's 15-character seconds stamp.
  const std::string stamp = json_of(response)["filename"].get<std::string>().substr(0, 15);
  for (std::size_t index = 0; index < 2; ++index) {
    const Json& entry = files[index];
    EXPECT_EQ(keys_of(entry),
              (std::vector<std::string>{"original_name", "saved_name", "size", "url"}));
    EXPECT_EQ(entry["original_name"], expected[index].first);
    const std::string saved = entry["saved_name"];
    // Saved names are the stamp, a random hex part and the lower-cased extension. The original
    // name, path parts included, survives only as metadata.
    EXPECT_TRUE(
        std::regex_match(saved, std::regex(stamp + "_[0-9a-f]{8}\\." + expected[index].second)))
        << saved;
    EXPECT_EQ(entry["size"], contents[index]->size());
    EXPECT_EQ(entry["url"], "/templates/teach/uploads/作品上传/" + saved);
    const fs::path stored = templates() / "teach" / "uploads" / "作品上传" / saved;
    EXPECT_EQ(test_support::read_text_file(stored), *contents[index]);
    // Served as it is by the site file route.
    const HttpResponse served =
        http.get("/templates/teach/uploads/%E4%BD%9C%E5%93%81%E4%B8%8A%E4%BC%A0/" + saved);
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body, *contents[index]);
  }
  // Exactly two entries means no part-written or temporary files were left beside the uploads.
  EXPECT_EQ(tree_of(templates() / "teach" / "uploads" / "作品上传").size(), 2u)
      << "nothing but the two files, no temporary names left";
}

TEST_F(SubmitApi, StoresALargeUploadWhole) {
  std::string large(6 * 1024 * 1024 + 17, '\0');
  // Multiplying by 31 modulo the prime 251 gives a pattern whose period is 251, which is not a
  // factor of power-of-two chunk sizes. A dropped, repeated or shifted chunk therefore changes the
  // bytes and fails the comparison.
  for (std::size_t index = 0; index < large.size(); ++index) large[index] = char(index * 31 % 251);
  MultipartBody body;
  body.field("teacher", "teach").field("task", "大文件").field("student_id", "9");
  body.file("files", "big.zip", large, "application/zip");
  HttpClient http = client();
  const HttpResponse response = post_multipart(http, body);
  ASSERT_EQ(response.status, 201) << response.body;
  const Json entry = Json::parse(only_record_text("teach", "大文件"))["_files"][0];
  EXPECT_EQ(entry["size"], large.size());
  EXPECT_EQ(test_support::read_text_file(templates() / "teach" / "uploads" / "大文件" /
                                         entry["saved_name"].get<std::string>()),
            large);
}

// One refused request and its expected answer; a message ending in ": " is a prefix.
struct Refusal {
  std::string label;
  // Empty means the request is sent without a Content-Type header.
  std::string content_type;
  std::string body;
  int status;
  // Either the exact message or, when it ends in ": ", a required prefix.
  std::string message;
};

void expect_refusal(const HttpResponse& response, const Refusal& test) {
  EXPECT_EQ(response.status, test.status) << test.label << ": " << response.body;
  const Json answer = json_of(response);
  ASSERT_TRUE(answer.is_object()) << test.label << ": " << response.body;
  EXPECT_EQ(answer["success"], false) << test.label;
  const std::string message = answer.value("message", "");
  // The size check guards substr. A message ending in ": " is matched as a prefix via rfind(...,
  // 0), so server_error accepts any detail after it.
  if (test.message.size() >= 2 && test.message.substr(test.message.size() - 2) == ": ") {
    EXPECT_EQ(message.rfind(test.message, 0), 0u) << test.label << ": " << message;
  } else {
    EXPECT_EQ(message, test.message) << test.label;
  }
}

const char* const missing = "缺少必要字段: teacher, activity_id/task, student_id";
const char* const server_error = "服务器错误: ";

// The body is built by concatenation, so each argument is a raw JSON literal. This lets cases send
// wrong types, escapes and invalid UTF-8 bytes exactly as written.
std::string body_with(const std::string& teacher, const std::string& activity,
                      const std::string& student) {
  return "{\"teacher\": " + teacher + ", \"activity_id\": " + activity +
         ", \"student_id\": " + student + ", \"answer\": 1}";
}

TEST_F(SubmitApi, RefusesMalformedJsonRequestsAndWritesNothing) {
  const std::string json = "application/json";
  // A JSON string literal of 300 'a's with its quotes included, so it drops straight into
  // body_with.
  const std::string long_name = std::string(1, '"').append(300, 'a').append(1, '"');
  // Falsy top-level bodies get 400 invalid-JSON, while other non-objects, unparsable bodies and
  // non-JSON content types get 500. Falsy required fields, or an activity whose last component is
  // unusable, get the missing-fields 400. Non-string teacher or activity gets 500, and unsafe
  // teacher names get their own 400.
  const std::vector<Refusal> cases = {
      {"null", json, "null", 400, "无效的 JSON 数据"},
      {"false", json, "false", 400, "无效的 JSON 数据"},
      {"zero", json, "0", 400, "无效的 JSON 数据"},
      {"empty text", json, "\"\"", 400, "无效的 JSON 数据"},
      {"empty object", json, "{}", 400, "无效的 JSON 数据"},
      {"empty list", json, "[]", 400, "无效的 JSON 数据"},
      {"list", json, "[{\"teacher\": \"teach\"}]", 500, server_error},
      {"number", json, "5", 500, server_error},
      {"text", json, "\"teach\"", 500, server_error},
      {"true", json, "true", 500, server_error},
      {"empty body", json, "", 500, server_error},
      {"broken JSON", json, "{\"teacher\": ", 500, server_error},
      {"invalid UTF-8", json, body_with("\"te\xff\"", "\"x\"", "\"1\""), 500, server_error},
      {"text/plain", "text/plain", body_with("\"teach\"", "\"x\"", "\"1\""), 500, server_error},
      {"no content type", "", body_with("\"teach\"", "\"x\"", "\"1\""), 500, server_error},
      {"form encoded", "application/x-www-form-urlencoded", "teacher=teach&activity_id=x", 500,
       server_error},
      {"no teacher", json, R"({"activity_id": "x", "student_id": "1"})", 400, missing},
      {"teacher empty", json, body_with("\"\"", "\"x\"", "\"1\""), 400, missing},
      {"teacher zero", json, body_with("0", "\"x\"", "\"1\""), 400, missing},
      {"teacher null", json, body_with("null", "\"x\"", "\"1\""), 400, missing},
      {"no activity", json, R"({"teacher": "teach", "student_id": "1"})", 400, missing},
      {"activity false", json, body_with("\"teach\"", "false", "\"1\""), 400, missing},
      {"student empty", json, body_with("\"teach\"", "\"x\"", "\"\""), 400, missing},
      {"student zero", json, body_with("\"teach\"", "\"x\"", "0"), 400, missing},
      {"student false", json, body_with("\"teach\"", "\"x\"", "false"), 400, missing},
      {"student empty list", json, body_with("\"teach\"", "\"x\"", "[]"), 400, missing},
      {"activity ..", json, body_with("\"teach\"", "\"..\"", "\"1\""), 400, missing},
      {"activity .", json, body_with("\"teach\"", "\".\"", "\"1\""), 400, missing},
      {"activity ends in /", json, body_with("\"teach\"", "\"unit/\"", "\"1\""), 400, missing},
      {"activity a/..", json, body_with("\"teach\"", "\"a/..\"", "\"1\""), 400, missing},
      {"activity a\\..", json, body_with("\"teach\"", "\"a\\\\..\"", "\"1\""), 400, missing},
      {"activity NUL", json, body_with("\"teach\"", "\"a\\u0000b\"", "\"1\""), 400, missing},
      {"activity number", json, body_with("\"teach\"", "5", "\"1\""), 500, server_error},
      {"activity list", json, body_with("\"teach\"", "[\"x\"]", "\"1\""), 500, server_error},
      {"activity object", json, body_with("\"teach\"", "{\"a\": 1}", "\"1\""), 500, server_error},
      {"teacher number", json, body_with("5", "\"x\"", "\"1\""), 500, server_error},
      {"teacher list", json, body_with("[\"teach\"]", "\"x\"", "\"1\""), 500, server_error},
      {"teacher ..", json, body_with("\"..\"", "\"x\"", "\"1\""), 400, "无效的教师用户名"},
      {"teacher .", json, body_with("\".\"", "\"x\"", "\"1\""), 400, "无效的教师用户名"},
      {"teacher ../x", json, body_with("\"../x\"", "\"x\"", "\"1\""), 400, "无效的教师用户名"},
      {"teacher a/b", json, body_with("\"a/b\"", "\"x\"", "\"1\""), 400, "无效的教师用户名"},
      {"teacher a\\b", json, body_with("\"a\\\\b\"", "\"x\"", "\"1\""), 400, "无效的教师用户名"},
      {"teacher te..ach", json, body_with("\"te..ach\"", "\"x\"", "\"1\""), 400,
       "无效的教师用户名"},
      {"teacher NUL", json, body_with("\"t\\u0000\"", "\"x\"", "\"1\""), 400, "无效的教师用户名"},
      {"teacher long", json, body_with(long_name, "\"x\"", "\"1\""), 500, server_error},
      {"activity long", json, body_with("\"teach\"", long_name, "\"1\""), 500, server_error},
      {"student long", json, body_with("\"teach\"", "\"x\"", long_name), 500, server_error},
  };
  // A snapshot of every path under templates. The comparison after the loop shows no refusal
  // created any file or folder, not even empty data or upload folders.
  const auto before = tree_of(templates());
  HttpClient http = client();
  for (const Refusal& test : cases) {
    HeaderList headers;
    if (!test.content_type.empty()) headers.push_back({"Content-Type", test.content_type});
    expect_refusal(http.request("POST", "/api/submit", test.body, headers), test);
  }
  EXPECT_EQ(tree_of(templates()), before);
}

TEST_F(SubmitApi, RefusesMalformedMultipartRequestsAndWritesNothing) {
  struct Case {
    std::string label;
    MultipartBody body;
    int status;
    std::string message;
  };
  // Builds valid text fields, so each case varies only what it adds or overrides.
  auto base = [](const std::string& teacher = "teach", const std::string& activity = "上传") {
    MultipartBody body;
    body.field("teacher", teacher).field("activity_id", activity).field("student_id", "3");
    return body;
  };
  std::vector<Case> cases;
  // A data parse error is reported before any file check, even when a file is also bad (see the
  // next two cases).
  cases.push_back({"broken data", base().field("data", "{bad").file("files", "a.png", "x"), 400,
                   "data 字段 JSON 解析失败"});
  cases.push_back({"data invalid UTF-8",
                   base().field("data", "{\"a\": \"\xff\"}").file("files", "a.png", "x"), 400,
                   "data 字段 JSON 解析失败"});
  cases.push_back({"broken data before a bad file",
                   base().field("data", "[").file("files", "a.exe", "x"), 400,
                   "data 字段 JSON 解析失败"});
  cases.push_back(
      {"data a list", base().field("data", "[1]").file("files", "a.png", "x"), 500, server_error});
  cases.push_back(
      {"data null", base().field("data", "null").file("files", "a.png", "x"), 500, server_error});
  cases.push_back({"exe", base().file("files", "evil.exe", "MZ"), 400, "文件类型不允许: evil.exe"});
  cases.push_back(
      {"no extension", base().file("files", "README", "x"), 400, "文件类型不允许: README"});
  cases.push_back({"trailing dot", base().file("files", "a.", "x"), 400, "文件类型不允许: a."});
  cases.push_back({"path to an exe", base().file("files", "x.png/../../a", "x"), 400,
                   "文件类型不允许: x.png/../../a"});
  // A good first file does not rescue the request, and the final tree check shows it was not
  // written either.
  cases.push_back({"second file bad",
                   base().file("files", "ok.png", "x").file("files", "bad.sh", "x"), 400,
                   "文件类型不允许: bad.sh"});
  // Multipart with text fields and no file at all ends in a server error.
  cases.push_back({"text fields only", base(), 500, server_error});
  cases.push_back({"teacher ..", base("..").file("files", "a.png", "x"), 400, "无效的教师用户名"});
  cases.push_back({"teacher with separator", base("te/ach").file("files", "a.png", "x"), 400,
                   "无效的教师用户名"});
  // Form values are not percent-decoded: "%2F" stays literal text, and the ".." in it is what gets
  // the name refused.
  cases.push_back({"teacher encoded separator stays text",
                   base("..%2F..").file("files", "a.png", "x"), 400, "无效的教师用户名"});
  cases.push_back({"teacher invalid UTF-8", base("te\xff\xfe").file("files", "a.png", "x"), 400,
                   "无效的教师用户名"});
  cases.push_back({"teacher long", base(std::string(4000, 't')).file("files", "a.png", "x"), 500,
                   server_error});
  cases.push_back(
      {"activity invalid UTF-8", base("teach", "\xc3").file("files", "a.png", "x"), 400, missing});
  cases.push_back({"activity ..", base("teach", "..").file("files", "a.png", "x"), 400, missing});
  cases.push_back({"activity long",
                   base("teach", std::string(300, 'x')).file("files", "a.png", "x"), 500,
                   server_error});
  cases.push_back({"no student",
                   MultipartBody()
                       .field("teacher", "teach")
                       .field("activity_id", "上传")
                       .file("files", "a.png", "x"),
                   400, missing});
  const auto before = tree_of(templates());
  HttpClient http = client();
  for (const Case& test : cases) {
    expect_refusal(post_multipart(http, test.body),
                   Refusal{test.label, "", "", test.status, test.message});
  }
  // A body that claims to be multipart but is not one.
  expect_refusal(http.request("POST", "/api/submit", "garbage",
                              {{"Content-Type", "multipart/form-data; boundary=zzz"}}),
                 Refusal{"broken multipart", "", "", 500, server_error});
  EXPECT_EQ(tree_of(templates()), before);
}

// Eight threads each send ten posts with the same teacher, activity and student, so names differ
// only by stamp and random suffix. Every post must succeed, and every name must be distinct and
// have its file on disk once all threads have joined.
TEST_F(SubmitApi, AnswersOnlyAfterTheRecordIsOnDiskEvenUnderConcurrency) {
  constexpr int thread_count = 8;
  constexpr int per_thread = 10;
  std::vector<std::thread> threads;
  std::mutex mutex;
  std::vector<std::string> names;
  for (int thread = 0; thread < thread_count; ++thread) {
    // thread is captured by value because the loop variable changes while the threads run.
    threads.emplace_back([&, thread] {
      HttpClient http = client();
      for (int index = 0; index < per_thread; ++index) {
        const HttpResponse response = post_json(http, {{"teacher", "teach"},
                                                       {"activity_id", "并发"},
                                                       {"student_id", "s"},
                                                       {"n", thread * per_thread + index}});
        // The lock guards the shared names vector against concurrent push_back.
        std::lock_guard<std::mutex> lock(mutex);
        // Only successful posts are recorded, so the size check below also catches any failed
        // request.
        if (response.status == 201) names.push_back(json_of(response)["filename"]);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_EQ(names.size(), std::size_t(thread_count * per_thread));
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  // The file count equals the number of answers, so no record overwrote another one.
  EXPECT_EQ(record_files(home(), "teach", "并发").size(), names.size());
}

}  // namespace
}  // namespace submission_tests
