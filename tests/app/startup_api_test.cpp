// Start-up driven from outside: the real server binary on a fresh base folder.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <regex>

#include "common/json_file.h"
#include "support/http_client.h"
#include "support/server_process.h"

namespace fs = std::filesystem;
using common::Json;
using test_support::HttpClient;
using test_support::read_text_file;
using test_support::ServerProcess;
using test_support::write_text_file;

namespace {

// This is the prefix of the log line written when accounts.json cannot be loaded. The error text
// follows it, so tests search for the prefix only.
constexpr const char* kFatalLine =
    "❌ 致命错误: 无法加载 accounts.json，程序将退出。请检查文件或修复后重试。错误: ";
// This is followed by the restored file's full path, which the shared-file test appends when it
// searches for each restore.
constexpr const char* kRestoredLine = "[OK] 从打包资源恢复配置文件：";
// These are the shared data files a fresh home receives. Each is compared byte for byte with its
// copy under defaults/data/shared in the source tree.
const char* const kSharedFiles[] = {"prompt_templates.json", "interactive_templates.json",
                                    "assignment_templates.json", "page_templates.json"};

fs::path delivered_shared_file(const std::string& name) {
  return fs::path(CLASSROOM_SOURCE_DIR) / "defaults" / "data" / "shared" / name;
}

// The one daily log file of a base folder.
fs::path daily_log(const fs::path& home) {
  // Names are app_ plus eight digits. The first match is returned, or an empty path when none
  // matches.
  const std::regex name(R"(app_\d{8}\.log)");
  for (const auto& entry : fs::directory_iterator(home / "logs")) {
    if (std::regex_match(entry.path().filename().string(), name)) return entry.path();
  }
  return {};
}

// Splits on newlines without keeping them. A trailing newline adds no empty last line, and empty
// text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Index of the first line at or after `from` that begins with `prefix`, or -1.
int find_line(const std::vector<std::string>& lines, const std::string& prefix, int from = 0) {
  for (int index = from; index < static_cast<int>(lines.size()); ++index) {
    // rfind at position 0 only tests for a match at the start, which makes this a prefix check.
    if (lines[index].rfind(prefix, 0) == 0) return index;
  }
  return -1;
}

TEST(StartupApi, EmptyHomeGetsDefaultStoreAdminSharedDataAndLogLines) {
  ServerProcess server;
  ASSERT_TRUE(server.start()) << server.output();

  const Json accounts = common::read_json_file(server.home() / "data" / "accounts.json");
  // A fresh home gets a single admin teacher named teach with no stored password field, and empty
  // student and class lists.
  ASSERT_EQ(accounts["teachers"].size(), 1u);
  EXPECT_EQ(accounts["teachers"][0]["username"], "teach");
  EXPECT_EQ(accounts["teachers"][0]["role"], "admin");
  EXPECT_FALSE(accounts["teachers"][0].contains("password"));
  EXPECT_TRUE(accounts["students"].empty());
  EXPECT_TRUE(accounts["classes"].empty());
  for (const char* name : kSharedFiles) {
    EXPECT_EQ(read_text_file(server.home() / "data" / "shared" / name),
              read_text_file(delivered_shared_file(name)))
        << name;
  }
  EXPECT_TRUE(fs::is_directory(server.home() / "uploads" / "template_attachments"));
  EXPECT_TRUE(
      fs::is_regular_file(server.home() / "templates" / "teach" / "示例活动" / "index.html"));
  EXPECT_TRUE(fs::is_regular_file(server.home() / "data" / "logo.png"));

  const fs::path log = daily_log(server.home());
  ASSERT_FALSE(log.empty());
  const auto lines = lines_of(read_text_file(log));
  // These prefixes must appear in this order but need not be adjacent. Each search starts after
  // the previous match, so a line out of order is reported as missing.
  const std::vector<std::string> ordered = {
      "⚠️ 测试钩子已启用",
      kRestoredLine,
      "🔧 初始化系统数据...",
      "🚀 初始化数据系统...",
      "✅ 账号数据已加载: 1 位教师, 0 名学生, 0 个班级",
      "✅ 系统数据初始化成功",
      "👨🏫 系统账号:",
      "  - teach (教师) - 学科: 语文",
      "🔝",
      "✅ 数据初始化成功",
      "🚀 启动生产服务器",
  };
  int position = 0;
  for (const auto& prefix : ordered) {
    const int found = find_line(lines, prefix, position);
    EXPECT_GE(found, 0) << "missing or out of order: " << prefix << "\n" << read_text_file(log);
    // A missing line leaves the position where it was, so the rest of the list is still checked.
    if (found >= 0) position = found + 1;
  }
  const int promotion = find_line(lines, "🔝");
  ASSERT_GE(promotion, 0);
  // The promotion line must name the promoted account.
  EXPECT_NE(lines[promotion].find("teach"), std::string::npos);
  // The default password must never appear in the log.
  EXPECT_EQ(read_text_file(log).find(test_support::kDefaultTeacherPassword), std::string::npos);
  EXPECT_NE(server.output().find("✅ 数据初始化成功"), std::string::npos);

  HttpClient client(server.port());
  const auto page = client.get("/");
  EXPECT_EQ(page.status, 200);
  // The check uses EXPECT_TRUE on ==, so a mismatch does not print both whole pages.
  EXPECT_TRUE(page.body ==
              read_text_file(fs::path(CLASSROOM_SOURCE_DIR) / "statics" / "login.html"));
}

TEST(StartupApi, StoreWithAdministratorIsLeftUnchanged) {
  ServerProcess server;
  const std::string store =
      "{\n  \"teachers\": [\n    {\n      \"username\": \"teach\",\n      \"password\": \"x\",\n"
      "      \"role\": \"teacher\"\n    },\n    {\n      \"username\": \"head\",\n"
      "      \"password\": \"y\",\n      \"role\": \"admin\"\n    }\n  ],\n"
      "  \"students\": [],\n  \"classes\": []\n}";
  // A store that already has an admin must come through start-up byte for byte, and no promotion
  // line may appear.
  write_text_file(server.home() / "data" / "accounts.json", store);
  ASSERT_TRUE(server.start()) << server.output();
  EXPECT_EQ(read_text_file(server.home() / "data" / "accounts.json"), store);
  EXPECT_EQ(server.output().find("🔝"), std::string::npos);
  EXPECT_NE(server.output().find("  - head (管理员) - 学科: 未设置"), std::string::npos);
}

TEST(StartupApi, DamagedStoreEndsWithStatusOneAndDatedCopy) {
  ServerProcess server;
  // Truncated JSON, so loading fails.
  const std::string damaged = "{\"teachers\": [ {\"username\": ";
  write_text_file(server.home() / "data" / "accounts.json", damaged);
  // start is expected to fail. The process must then end by a normal exit with status 1, and the
  // port must be closed.
  EXPECT_FALSE(server.start());
  const auto end = server.wait_for_end(std::chrono::seconds(20));
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->status, 1);
  EXPECT_FALSE(test_support::port_accepts(server.port()));

  // The damaged file stays in place untouched, and exactly one copy with a fourteen-digit stamp
  // holds the same bytes.
  EXPECT_EQ(read_text_file(server.home() / "data" / "accounts.json"), damaged);
  int copies = 0;
  for (const auto& entry : fs::directory_iterator(server.home() / "data")) {
    const std::string name = entry.path().filename().string();
    if (std::regex_match(name, std::regex(R"(accounts\.json\.corrupted\.\d{14})"))) {
      ++copies;
      EXPECT_EQ(read_text_file(entry.path()), damaged);
    }
  }
  EXPECT_EQ(copies, 1);
  const fs::path log = daily_log(server.home());
  ASSERT_FALSE(log.empty());
  EXPECT_NE(read_text_file(log).find(kFatalLine), std::string::npos) << read_text_file(log);
}

TEST(StartupApi, SharedFilesAreRestoredOnlyWhenWorthless) {
  struct Case {
    const char* file;
    const char* existing;
    bool replaced;
  };
  // There are two start-ups, each seeding all four shared files. Empty, blank, empty array or
  // object, truncated and non-JSON content must be replaced by the delivered copy and logged. A
  // non-empty array is kept and not logged.
  const std::vector<std::vector<Case>> starts = {
      {{"prompt_templates.json", "", true},
       {"interactive_templates.json", "[]", true},
       {"assignment_templates.json", "{ }", true},
       {"page_templates.json", "[{\"id\": \"mine\", \"name\": \"自己的\"}]", false}},
      {{"prompt_templates.json", " \n\t", true},
       {"interactive_templates.json", "[{\"id\": ", true},
       {"assignment_templates.json", "[{\"id\": \"kept\"}]", false},
       {"page_templates.json", "not json at all", true}},
  };
  for (const auto& cases : starts) {
    ServerProcess server;
    // This account store has no teachers, and start-up must leave it byte for byte as it is.
    const std::string store = "{\"teachers\": [], \"students\": [], \"classes\": []}";
    write_text_file(server.home() / "data" / "accounts.json", store);
    for (const auto& test : cases) {
      write_text_file(server.home() / "data" / "shared" / test.file, test.existing);
    }
    ASSERT_TRUE(server.start()) << server.output();
    for (const auto& test : cases) {
      const fs::path file = server.home() / "data" / "shared" / test.file;
      const std::string expected =
          test.replaced ? read_text_file(delivered_shared_file(test.file)) : test.existing;
      EXPECT_EQ(read_text_file(file), expected) << test.file << " was [" << test.existing << "]";
      const bool logged = server.output().find(kRestoredLine + file.string()) != std::string::npos;
      EXPECT_EQ(logged, test.replaced) << test.file;
    }
    EXPECT_EQ(read_text_file(server.home() / "data" / "accounts.json"), store);
  }
}

TEST(StartupApi, StopSignalSavesModifiedTeacherData) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.output();
    HttpClient client(server.port());
    // A test hook changes teach's assignments in memory. The file must not hold the marker before
    // the stop signal.
    const auto changed =
        client.request("POST", "/api/test-hooks/teacher-data?username=teach&marker=stop-marker");
    ASSERT_EQ(changed.status, 200) << changed.body;
    const fs::path assignments = server.home() / "data" / "teacher_teach" / "assignments.json";
    EXPECT_EQ(read_text_file(assignments).find("stop-marker"), std::string::npos);

    // Both SIGTERM and SIGINT must end in a normal exit with status 0, with the marker saved as
    // the only assignment.
    const auto end = server.stop(signal_number);
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->exited) << "signal " << end->signal;
    EXPECT_EQ(end->status, 0);
    const Json saved = common::read_json_file(assignments);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["id"], "stop-marker");
  }
}

TEST(StartupApi, PortThatCannotBeBoundEndsWithStatusOne) {
  ServerProcess first;
  ASSERT_TRUE(first.start()) << first.output();
  ServerProcess second;
  second.set_environment("CLASSROOM_PORT", std::to_string(first.port()));
  // start is limited to five seconds and its result is ignored. The port already answers because
  // the first server holds it, so readiness cannot tell the two servers apart. Only the exit
  // status counts.
  second.start(std::chrono::seconds(5));  // the port answers at once: the first server's
  const auto end = second.wait_for_end(std::chrono::seconds(20));
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->status, 1);
  EXPECT_NE(second.output().find("❌ 服务器启动失败"), std::string::npos) << second.output();
}

}  // namespace
