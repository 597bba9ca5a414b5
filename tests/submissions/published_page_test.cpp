// A published page built on the fixed snippet, opened from its address under /templates/: it
// takes the teacher and the activity from that address, and its submission lands in the
// activity's folder. The page's own script runs under Node when it is installed.

#include <gtest/gtest.h>

#include <cstdio>

#include "submission_test_support.h"

namespace submission_tests {
namespace {

const fs::path fixtures = fs::path(CLASSROOM_SOURCE_DIR) / "tests" / "submissions" / "fixtures";

std::string fixture_page() {
  return test_support::read_text_file(fixtures / "published_page" / "index.html");
}

// Output of a command, or nothing when it could not run or failed.
std::optional<std::string> run_command(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[4096];
  while (std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe))
    output.append(buffer, count);
  if (::pclose(pipe) != 0) return std::nullopt;
  return output;
}

bool node_available() { return run_command("node --version >/dev/null 2>&1").has_value(); }

class PublishedPage : public ::testing::Test {
 protected:
  void SetUp() override { start_or_fail(server_); }

  // Publishes the fixture at templates/<teacher>/<folders>/index.html.
  void publish(const std::string& teacher, const std::string& folders) {
    test_support::write_text_file(server_.home() / "templates" / teacher / folders / "index.html",
                                  fixture_page());
  }
  std::string address(const std::string& encoded_path) const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + encoded_path;
  }

  ServerProcess server_;
};

TEST_F(PublishedPage, CarriesTheFixedSnippetVerbatim) {
  const std::string page = fixture_page();
  for (const char* line :
       {"const pathParts = window.location.pathname.split('/');\n",
        "const teacher = decodeURIComponent(pathParts[2]);\n",
        "const activityId = decodeURIComponent(pathParts[pathParts.length - 2]);\n",
        "document.getElementById('teacher').value = teacher;\n",
        "document.getElementById('activity_id').value = activityId;\n",
        "window.location.origin + '/api/submit'"}) {
    EXPECT_NE(page.find(line), std::string::npos) << line;
  }
}

TEST_F(PublishedPage, SubmitsIntoTheActivityNamedByItsOwnAddress) {
  if (!node_available()) GTEST_SKIP() << "node is not installed";
  publish("teach", "课堂小测");
  publish("teach", "单元一/小测二");
  struct Case {
    std::string path;
    std::string activity;
  };
  const std::vector<Case> cases = {
      {"/templates/teach/%E8%AF%BE%E5%A0%82%E5%B0%8F%E6%B5%8B/index.html", "课堂小测"},
      {"/templates/teach/%E5%8D%95%E5%85%83%E4%B8%80/%E5%B0%8F%E6%B5%8B%E4%BA%8C/index.html",
       "小测二"}};
  HttpClient http(server_.port());
  for (const Case& test : cases) {
    const HttpResponse served = http.get(test.path);
    ASSERT_EQ(served.status, 200) << test.path;
    EXPECT_EQ(served.body, fixture_page());
    const auto output = run_command("node '" + (fixtures / "run_published_page.mjs").string() +
                                    "' '" + address(test.path) + "' 20250101 B 2>&1");
    ASSERT_TRUE(output.has_value()) << test.path;
    const Json shown = Json::parse(*output, nullptr, false);
    ASSERT_TRUE(shown.is_object()) << *output;
    EXPECT_EQ(shown["teacher"], "teach");
    EXPECT_EQ(shown["activity_id"], test.activity);
    EXPECT_EQ(shown["status"], "提交成功");
    EXPECT_EQ(shown["button_disabled"], false);

    const auto records = record_files(server_.home(), "teach", test.activity);
    ASSERT_EQ(records.size(), 1u) << test.activity;
    const Json record = Json::parse(test_support::read_text_file(records.front()));
    EXPECT_EQ(record["teacher"], "teach");
    EXPECT_EQ(record["activity_id"], test.activity);
    EXPECT_EQ(record["student_id"], "20250101");
    EXPECT_EQ(record["answer1"], "B");
  }
  // Its statistics read the same record back by the same two values.
  const Json listed = json_of(
      http.get("/api/submissions?teacher=teach&activity_id=%E8%AF%BE%E5%A0%82%E5%B0%8F%E6%B5%8B"));
  EXPECT_EQ(listed["total"], 1);
}

}  // namespace
}  // namespace submission_tests
