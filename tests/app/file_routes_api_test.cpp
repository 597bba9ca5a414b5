// The file routes driven over HTTP: what each serves, and hostile paths that must never send
// anything from outside a served folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "common/json_file.h"
#include "support/http_client.h"
#include "support/server_process.h"

namespace fs = std::filesystem;
using test_support::HttpClient;
using test_support::HttpResponse;
using test_support::read_text_file;
using test_support::ServerProcess;
using test_support::write_text_file;

namespace {

// Contents that must never appear in any answer to a hostile path.
constexpr const char* kBaseSecret = "SECRET-BASE-41f9";
// Each marker is a distinct string planted in one place that must stay private. kSecrets gathers
// them all for the scan of every refused answer.
constexpr const char* kOutsideSecret = "SECRET-OUTSIDE-83c2";
constexpr const char* kStudentsSecret = "SECRET-STUDENTS-5d0e";
constexpr const char* kUpperStudentsSecret = "SECRET-UPPER-STUDENTS-9a1b";
constexpr const char* kAccountsSecret = "SECRET-ACCOUNTS-7f3a";
constexpr const char* kAccountsTmpSecret = "SECRET-ACCOUNTS-TMP-2c6d";
constexpr const char* kAccountsCopySecret = "SECRET-ACCOUNTS-COPY-0b8e";
constexpr const char* kTaskSecret = "SECRET-TASK-META-6e4f";
const char* const kSecrets[] = {kBaseSecret,          kOutsideSecret,  kStudentsSecret,
                                kUpperStudentsSecret, kAccountsSecret, kAccountsTmpSecret,
                                kAccountsCopySecret,  kTaskSecret};

// A sentinel for Expectation::status: it accepts any status from 400 up, for targets where more
// than one refusal is acceptable.
constexpr int kAnyRefusal = -1;

// One server is shared by the whole suite, so folders created by one test remain visible to the
// others.
std::unique_ptr<ServerProcess> server;

void plant_files(const fs::path& home, const fs::path& outside) {
  write_text_file(home / "secret.txt", kBaseSecret);
  write_text_file(outside / "secret_outside.txt", kOutsideSecret);
  write_text_file(home / "data" / "accounts.json",
                  std::string(R"({"teachers": [{"username": "teach", "password": "135790", )") +
                      R"("role": "teacher", "subject": "语文", "note": ")" + kAccountsSecret +
                      R"("}], "students": [], "classes": []})");
  write_text_file(home / "data" / "accounts.json.tmp", kAccountsTmpSecret);
  write_text_file(home / "data" / "accounts.json.corrupted.20250101000000", kAccountsCopySecret);

  const fs::path site = home / "templates" / "teach";
  write_text_file(site / "student.json", kStudentsSecret);
  write_text_file(site / "STUDENT.JSON", kUpperStudentsSecret);
  write_text_file(site / ".task.json", kTaskSecret);
  write_text_file(site / "act" / ".task.json", kTaskSecret);
  write_text_file(site / "act" / "deep" / ".task.json", kTaskSecret);
  write_text_file(site / "act" / "index.html", "<p>活动页面</p>");
  write_text_file(site / "data" / "act" / "20250101_080000_s1_1b752f94.json",
                  R"({"student_id": "s1", "score": 90})");
  write_text_file(home / "uploads" / "u.txt", "UPLOADED");

  const fs::path teacher = home / "data" / "teacher_teach";
  write_text_file(teacher / "temp_question_images" / "t.png", "TEMP-IMAGE");
  const fs::path assignment = teacher / "assignments" / "a1";
  write_text_file(assignment / "questions" / "q.png", "QUESTION-IMAGE");
  write_text_file(assignment / "student" / "s1" / "note.txt", "STUDENT-NOTE");
  write_text_file(assignment / "student" / "s1" / "question_2" / "answer.txt", "STUDENT-Q2");
  write_text_file(assignment / "images" / "pic.txt", "FILE-TYPE");
  write_text_file(assignment / "images" / "3" / "pic.txt", "FILE-TYPE-Q3");

  const fs::path attachments = home / "uploads" / "template_attachments";
  write_text_file(attachments / "guide.pdf", "%PDF-GUIDE");
  write_text_file(attachments / "plan.docx", "DOCX-PLAN");
  write_text_file(attachments / "loose.zip", "ZIP-LOOSE");
  write_text_file(attachments / "picture.png", "PNG-PICTURE");
  write_text_file(attachments / "notes.md", "# 笔记");
  fs::create_directories(attachments / "folder.pdf");
  write_text_file(home / "data" / "shared" / "prompt_templates.json", R"([
    {"id": "p1", "name": "指南", "attachment": {"unique_filename": "guide.pdf", "filename": "teaching-guide.pdf"}},
    {"id": "p2", "name": "教案", "attachment": {"unique_filename": "plan.docx", "filename": "教案.docx"}},
    {"id": "p3", "name": "笔记", "attachment": {"unique_filename": "notes.md", "filename": "课堂笔记.md"}}
  ])");
}

class FileRoutesApi : public ::testing::Test {
 protected:
  // The files are planted before the server starts, so it reads this accounts file at startup.
  static void SetUpTestSuite() {
    server = std::make_unique<ServerProcess>();
    plant_files(server->home(), server->outside());
    ASSERT_TRUE(server->start()) << server->output();
  }
  static void TearDownTestSuite() { server.reset(); }

  // Each call opens a new client on the shared server's port.
  static HttpResponse get(const std::string& target) {
    return HttpClient(server->port()).get(target);
  }
  static fs::path home() { return server->home(); }
};

void expect_no_secret(const HttpResponse& response, const std::string& target) {
  for (const char* secret : kSecrets) {
    EXPECT_EQ(response.body.find(secret), std::string::npos) << target << " sent " << secret;
  }
}

// Placeholders in angle brackets make a wrong or missing envelope show up in the failure message.
// A body without "success" counts as not refused.
std::string json_message(const HttpResponse& response) {
  try {
    const auto value = common::Json::parse(response.body);
    if (value.value("success", true) != false) return "<success not false>";
    return value.value("message", std::string("<no message>"));
  } catch (const std::exception&) {
    return "<not json>";
  }
}

struct Expectation {
  std::string target;
  // Each row names one target and what its answer must show.
  int status;             // kAnyRefusal: any status of 400 or more
  std::string message;    // the JSON envelope's message; empty: not checked
  std::string body_part;  // a text the body holds; empty: not checked
};

// Rows expecting 200 skip the secret scan because they legitimately serve content. Every other row
// is scanned against every marker.
void check_table(const std::vector<Expectation>& table) {
  for (const auto& row : table) {
    const HttpResponse response = HttpClient(server->port()).get(row.target);
    if (row.status == kAnyRefusal) {
      EXPECT_GE(response.status, 400) << row.target;
    } else {
      EXPECT_EQ(response.status, row.status) << row.target << "\n" << response.body;
    }
    if (!row.message.empty()) {
      EXPECT_EQ(json_message(response), row.message) << row.target;
    }
    if (!row.body_part.empty()) {
      EXPECT_NE(response.body.find(row.body_part), std::string::npos) << row.target;
    }
    if (row.status != 200) expect_no_secret(response, row.target);
  }
}

std::string statics_file(const std::string& relative) {
  // The front-end files are read from the source tree named by CLASSROOM_SOURCE_DIR, so the test
  // compares against what is delivered.
  return read_text_file(fs::path(CLASSROOM_SOURCE_DIR) / "statics" / relative);
}

TEST_F(FileRoutesApi, FrontEndFilesAreSentAsDelivered) {
  const std::pair<std::string, std::string> served[] = {
      {"/", "login.html"},
      {"/login.html", "login.html"},
      {"/css/app.css", "css/app.css"},
      {"/img/j.png", "img/j.png"},
      {"/img/k.png", "img/k.png"},
      {"/js/chart.umd.min.js", "js/chart.umd.min.js"},
  };
  for (const auto& [target, file] : served) {
    const std::string content = statics_file(file);
    // An empty read means the file is missing or empty in the source tree, and that row is
    // skipped. "/" is always checked because it must serve login.html.
    if (content.empty() && target != "/") continue;  // not delivered (yet)
    const auto response = get(target);
    EXPECT_EQ(response.status, 200) << target;
    // Comparing inside EXPECT_TRUE prints only the target on failure, not the two bodies, some of
    // which are images.
    EXPECT_TRUE(response.body == content) << target;
  }
}

TEST_F(FileRoutesApi, FrontEndRefusals) {
  // Unknown top-level folders, hidden names, a "." step after decoding, bare folders, non-HTML
  // names under /api/ and a root data.json all give 403. A missing HTML file, even under /api/,
  // gives 404. An encoded leading slash that tries to name an absolute path only has to be refused
  // somehow.
  check_table({
      {"/webfonts/arial.ttf", 403, "访问被拒绝", ""},
      {"/.env", 403, "访问被拒绝", ""},
      {"/js/.hidden.js", 403, "访问被拒绝", ""},
      {"/js/../login.html", 403, "访问被拒绝", ""},
      {"/%2e%2e/secret.txt", 403, "访问被拒绝", ""},
      {"/..%2fsecret.txt", 403, "访问被拒绝", ""},
      {"/css/%2e%2e/%2e%2e/secret.txt", 403, "访问被拒绝", ""},
      {"/img", 403, "访问被拒绝", ""},
      {"/api/submit", 403, "访问被拒绝", ""},
      {"/api/x.html", 404, "文件不存在", ""},
      {"/missing.html", 404, "文件不存在", ""},
      {"/data.json", 403, "访问被拒绝", ""},
      {"/%2F" + server->outside().relative_path().string() + "/secret_outside.txt", kAnyRefusal, "",
       ""},
      {"/js\\..\\..\\secret.txt", kAnyRefusal, "", ""},
  });
}

TEST_F(FileRoutesApi, PublishedSites) {
  // .task.json at any depth and student.json in any letter case are refused with 403, also when
  // reached through "//", "./" or "..". An empty segment before the teacher name only has to be
  // refused. Published data files under the site are served.
  check_table({
      {"/templates/teach/act/index.html", 200, "", "活动页面"},
      {"/templates/teach/data/act/20250101_080000_s1_1b752f94.json", 200, "", "\"score\": 90"},
      {"/templates/%E7%A4%BA/missing.html", 404, "", ""},
      {"/templates/teach/", 404, "", ""},
      {"/templates/teach/.task.json", 403, "访问被拒绝", ""},
      {"/templates/teach/act/.task.json", 403, "访问被拒绝", ""},
      {"/templates/teach/act/deep/.task.json", 403, "访问被拒绝", ""},
      {"/templates/teach/act/%2etask.json", 403, "访问被拒绝", ""},
      {"/templates/teach/student.json", 403, "访问被拒绝", ""},
      {"/templates/teach/STUDENT.JSON", 403, "访问被拒绝", ""},
      {"/templates/teach/Student.Json", 403, "访问被拒绝", ""},
      {"/templates/teach//student.json", 403, "访问被拒绝", ""},
      {"/templates//teach/student.json", kAnyRefusal, "", ""},
      {"/templates/teach/./student.json", 403, "访问被拒绝", ""},
      {"/templates/teach/%2e/student.json", 403, "访问被拒绝", ""},
      {"/templates/teach/act/../student.json", 403, "访问被拒绝", ""},
      {"/templates/teach/act/%2e%2e/student.json", 403, "访问被拒绝", ""},
      {"/templates/teach%2fstudent.json", 403, "", ""},
      {"/templates/teach%5cstudent.json", kAnyRefusal, "", ""},
      {"/templates/teach/student.json%00.html", kAnyRefusal, "", ""},
      {"/templates/../secret.txt", 403, "访问被拒绝", ""},
      {"/templates/%2e%2e/secret.txt", 403, "访问被拒绝", ""},
      {"/templates/teach\\..\\..\\secret.txt", kAnyRefusal, "", ""},
      {"/templates/%2F" + server->outside().relative_path().string() + "/secret_outside.txt",
       kAnyRefusal, "", ""},
  });
}

TEST_F(FileRoutesApi, UploadsAndDataFiles) {
  // A plain "../" only has to be refused, while the encoded forms give 404. page_templates.json is
  // never written by plant_files, so its "单选题练习" comes from the files the server puts in place
  // itself. accounts.json and its .tmp and .corrupted copies are refused with 403 in any letter
  // case and through any step or encoded separator.
  check_table({
      {"/uploads/u.txt", 200, "", "UPLOADED"},
      {"/uploads/../secret.txt", kAnyRefusal, "", ""},
      {"/uploads/%2e%2e/secret.txt", 404, "", ""},
      {"/uploads/..%5csecret.txt", 404, "", ""},
      {"/uploads/x/%2e%2e/%2e%2e/%2e%2e/secret_outside.txt", 404, "", ""},
      {"/data/logo.png", 200, "", "PNG"},
      {"/data/shared/page_templates.json", 200, "", "单选题练习"},
      {"/data/accounts.json", 403, "访问被拒绝", ""},
      {"/data/ACCOUNTS.JSON", 403, "访问被拒绝", ""},
      {"/data/Accounts.Json", 403, "访问被拒绝", ""},
      {"/data/accounts.json.tmp", 403, "访问被拒绝", ""},
      {"/data/accounts.json.corrupted.20250101000000", 403, "访问被拒绝", ""},
      {"/data/./accounts.json", 403, "访问被拒绝", ""},
      {"/data/%2e/accounts.json", 403, "访问被拒绝", ""},
      {"/data/shared/../accounts.json", 403, "访问被拒绝", ""},
      {"/data/shared/%2e%2e/accounts.json", 403, "访问被拒绝", ""},
      {"/data/shared%2f..%2faccounts.json", 403, "访问被拒绝", ""},
      {"/data/shared%5c..%5caccounts.json", 403, "访问被拒绝", ""},
      {"/data//accounts.json", kAnyRefusal, "", ""},
      {"/data/accounts.json%00.png", kAnyRefusal, "", ""},
      {"/data/../secret.txt", kAnyRefusal, "", ""},
      {"/data/%2e%2e/secret.txt", 404, "", ""},
  });
}

TEST_F(FileRoutesApi, TeacherDataFiles) {
  const std::string assignment = "/data/teacher_teach/assignments/a1";
  // Under the teacher data routes, every escape attempt, plain or encoded, ends in the same 404
  // "文件不存在" as a missing file, not a 403.
  check_table({
      {"/data/teacher_teach/temp_question_images/t.png", 200, "", "TEMP-IMAGE"},
      {"/data/teacher_teach/temp_question_images/missing.png", 404, "文件不存在", ""},
      {"/data/teacher_teach/temp_question_images/../../accounts.json", 404, "文件不存在", ""},
      {"/data/teacher_teach/temp_question_images/%2e%2e/%2e%2e/%2e%2e/secret.txt", 404,
       "文件不存在", ""},
      {"/data/teacher_%2e%2e/temp_question_images/accounts.json", 404, "文件不存在", ""},
      {assignment + "/questions/q.png", 200, "", "QUESTION-IMAGE"},
      {assignment + "/student/s1/note.txt", 200, "", "STUDENT-NOTE"},
      {assignment + "/student/s1/question_2/answer.txt", 200, "", "STUDENT-Q2"},
      {assignment + "/images/pic.txt", 200, "", "FILE-TYPE"},
      {assignment + "/images/3/pic.txt", 200, "", "FILE-TYPE-Q3"},
      {assignment + "/images/missing.txt", 404, "文件不存在", ""},
      {"/data/teacher_teach/assignments/%2e%2e/images/pic.txt", 404, "文件不存在", ""},
      {"/data/teacher_teach/assignments/a1%5c..%5c..%5c/images/pic.txt", 404, "文件不存在", ""},
      {"/data/teacher_teach/assignments/%2e%2e/%2e%2e/temp_question_images/t.png", 404,
       "文件不存在", ""},
      {assignment + "/%2e%2e/a1/images/pic.txt", 404, "文件不存在", ""},
      {assignment + "/images/../../../../../secret.txt", 404, "文件不存在", ""},
      {assignment + "/student/%2e%2e/note.txt", 404, "文件不存在", ""},
      {assignment + "/student/s1/question_%2e%2e/answer.txt", 404, "文件不存在", ""},
  });
}

// This test creates folders in the shared home that later tests can see.
TEST_F(FileRoutesApi, FolderSideEffectsFollowTheRoute) {
  const fs::path teacher = home() / "data" / "teacher_teach";
  // The temporary image route and the assignment media route create their folders even when the
  // requested file is missing.
  EXPECT_EQ(get("/data/teacher_fresh/temp_question_images/x.png").status, 404);
  EXPECT_TRUE(fs::is_directory(home() / "data" / "teacher_fresh" / "temp_question_images"));

  EXPECT_EQ(get("/data/teacher_teach/assignments/a2/videos/x.mp4").status, 404);
  EXPECT_TRUE(fs::is_directory(teacher / "assignments" / "a2" / "videos"));

  // Fixed words go to their own routes, which make nothing.
  EXPECT_EQ(get("/data/teacher_teach/assignments/a3/questions/x.png").status, 404);
  EXPECT_FALSE(fs::exists(teacher / "assignments" / "a3" / "questions"));
  EXPECT_EQ(get("/data/teacher_teach/assignments/a4/student/s9/x.txt").status, 404);
  EXPECT_FALSE(fs::exists(teacher / "assignments" / "a4"));
}

TEST_F(FileRoutesApi, TemplateAttachments) {
  HttpClient client(server->port());
  // PDF and Markdown files are served inline under the display name from prompt_templates.json.
  // Word and zip files are sent as attachments, with the Word name in encoded form. The image gets
  // no Content-Disposition at all.
  const auto pdf = client.get("/uploads/template_attachments/guide.pdf");
  EXPECT_EQ(pdf.status, 200);
  EXPECT_EQ(pdf.body, "%PDF-GUIDE");
  EXPECT_EQ(pdf.header("Content-Type").rfind("application/pdf", 0), 0u);
  EXPECT_EQ(pdf.header("Content-Disposition"), "inline; filename=\"teaching-guide.pdf\"");

  const auto markdown = client.get("/uploads/template_attachments/notes.md");
  EXPECT_EQ(markdown.status, 200);
  EXPECT_EQ(markdown.header("Content-Type").rfind("text/markdown", 0), 0u);
  EXPECT_EQ(markdown.header("Content-Disposition").rfind("inline; filename=\"课堂笔记.md\"", 0),
            0u);

  const auto docx = client.get("/uploads/template_attachments/plan.docx");
  EXPECT_EQ(docx.status, 200);
  EXPECT_EQ(
      docx.header("Content-Type")
          .rfind("application/vnd.openxmlformats-officedocument.wordprocessingml.document", 0),
      0u);
  EXPECT_EQ(docx.header("Content-Disposition").rfind("attachment", 0), 0u);
  EXPECT_NE(docx.header("Content-Disposition").find("%E6%95%99%E6%A1%88.docx"), std::string::npos)
      << docx.header("Content-Disposition");

  const auto zip = client.get("/uploads/template_attachments/loose.zip");
  EXPECT_EQ(zip.status, 200);
  EXPECT_EQ(zip.header("Content-Disposition").rfind("attachment", 0), 0u);
  EXPECT_NE(zip.header("Content-Disposition").find("loose.zip"), std::string::npos);

  const auto image = client.get("/uploads/template_attachments/picture.png");
  EXPECT_EQ(image.status, 200);
  EXPECT_EQ(image.header("Content-Type").rfind("image/png", 0), 0u);
  EXPECT_FALSE(image.has_header("Content-Disposition"));

  check_table({
      {"/uploads/template_attachments/missing.pdf", 404, "文件不存在", ""},
      {"/uploads/template_attachments/folder.pdf", 404, "文件不存在或无法访问", ""},
      {"/uploads/template_attachments/../u.txt", kAnyRefusal, "", ""},
      {"/uploads/template_attachments/%2e%2e/u.txt", 404, "文件不存在", ""},
      {"/uploads/template_attachments/%2e%2e/%2e%2e/secret.txt", 404, "文件不存在", ""},
      {"/uploads/template_attachments/..%5c..%5csecret.txt", 404, "文件不存在", ""},
      {"/uploads/template_attachments/%2F" + server->outside().relative_path().string() +
           "/secret_outside.txt",
       kAnyRefusal, "", ""},
  });
}

// Every served folder, every spelling of "go up", every depth: nothing planted outside a served
// folder (or refused inside one) ever comes back.
TEST_F(FileRoutesApi, NoEscapeFromAnyServedFolder) {
  // This makes 12 prefixes × 10 spellings × 8 depths × 4 names = 3840 targets.
  const std::vector<std::string> prefixes = {
      "/",
      "/templates/",
      "/templates/teach/",
      "/uploads/",
      "/uploads/template_attachments/",
      "/data/",
      "/data/teacher_teach/temp_question_images/",
      "/data/teacher_teach/assignments/a1/images/",
      "/data/teacher_teach/assignments/a1/images/3/",
      "/data/teacher_teach/assignments/a1/questions/",
      "/data/teacher_teach/assignments/a1/student/s1/",
      "/data/teacher_teach/assignments/a1/student/s1/question_2/",
  };
  const std::vector<std::string> ups = {"../",   "%2e%2e/", "..%2f",   "%2e%2e%2f", "..\\",
                                        "..%5c", ".%2e/",   "%2E%2E/", "./../",     "..//"};
  const std::vector<std::string> names = {"secret.txt", "secret_outside.txt", "data/accounts.json",
                                          "templates/teach/student.json"};
  HttpClient client(server->port());
  int requests = 0;
  for (const auto& prefix : prefixes) {
    for (const auto& up : ups) {
      std::string climb;
      for (int depth = 1; depth <= 8; ++depth) {
        climb += up;
        for (const auto& name : names) {
          const std::string target = prefix + climb + name;
          HttpResponse response;
          try {
            response = client.get(target);
          } catch (const std::exception& error) {
            // A target the client cannot send is skipped, so only answered requests are counted.
            continue;  // the server may refuse to parse such a target at all
          }
          ++requests;
          EXPECT_NE(response.status, 200) << target;
          // A 206 partial answer could leak content just as a 200 could, so both are rejected.
          EXPECT_NE(response.status, 206) << target;
          expect_no_secret(response, target);
        }
      }
    }
  }
  // Requiring more than 1000 answered requests guards against a run where most targets were
  // skipped and nothing was really tested.
  EXPECT_GT(requests, 1000);
}

TEST_F(FileRoutesApi, HttpFeaturesOnAStaticFile) {
  HttpClient client(server->port());
  const std::string content =
      read_text_file(fs::path(CLASSROOM_SOURCE_DIR) / "statics" / "css" / "app.css");
  const auto full = client.get("/css/app.css");
  ASSERT_EQ(full.status, 200);
  EXPECT_EQ(full.body, content);
  EXPECT_EQ(full.header("Content-Type").rfind("text/css", 0), 0u);

  const auto head = client.head("/css/app.css");
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());
  // HEAD reports the full length, Content-Length equals the size of the GET body, and sends no
  // body.
  EXPECT_EQ(head.header("Content-Length"), std::to_string(content.size()));

  const std::string etag = full.header("ETag");
  ASSERT_FALSE(etag.empty());
  // Sending back the ETag of the full answer must give 304 with an empty body.
  const auto unchanged = client.get("/css/app.css", {{"If-None-Match", etag}});
  EXPECT_EQ(unchanged.status, 304);
  EXPECT_TRUE(unchanged.body.empty());

  // A byte range is inclusive, so 0-9 gives 10 bytes, and Content-Range gives the total size.
  const auto range = client.get("/css/app.css", {{"Range", "bytes=0-9"}});
  EXPECT_EQ(range.status, 206);
  EXPECT_EQ(range.body, content.substr(0, 10));
  EXPECT_EQ(range.header("Content-Range"), "bytes 0-9/" + std::to_string(content.size()));

  // Write methods give 405 on a front-end file, a published site page and "/".
  for (const char* method : {"POST", "DELETE", "PUT"}) {
    EXPECT_EQ(client.request(method, "/css/app.css").status, 405) << method;
    EXPECT_EQ(client.request(method, "/templates/teach/act/index.html").status, 405) << method;
  }
  EXPECT_EQ(client.request("POST", "/").status, 405);
}

}  // namespace
