/*
 * Exercises the process-wide daily log. open_daily_log creates or appends to logs/app_<date>.log
 * under the base folder, log_line prints to standard output and the file, log_error_line prints to
 * standard error and the file, and blank lines are dropped. Each test points the base folder at a
 * fresh temporary folder and closes the log afterwards. Further cases cover the temporary-file
 * fallback, the queue enabled on demand and whole lines under concurrent writers.
 */
#include "common/logging.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "common/folders.h"
#include "common/time_stamps.h"
#include "temporary_folder.h"

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

class Logging : public ::testing::Test {
 protected:
  void SetUp() override { common::set_base_folder(folder_.path()); }
  // Closing in TearDown keeps the next test from writing into this test's file.
  void TearDown() override { common::close_daily_log(); }

  TemporaryFolder folder_;
};

TEST_F(Logging, OpensTheDailyFileBelowTheBaseFolder) {
  const fs::path path = common::open_daily_log();
  EXPECT_EQ(path, folder_.path() / "logs" / ("app_" + common::date_stamp_now() + ".log"));
  EXPECT_EQ(common::log_file_path(), path);
  EXPECT_TRUE(fs::is_regular_file(path));
}

TEST_F(Logging, AppendsToAnExistingDailyFile) {
  fs::create_directory(folder_.path() / "logs");
  const fs::path path = folder_.path() / "logs" / ("app_" + common::date_stamp_now() + ".log");
  std::ofstream(path) << "earlier\n";
  common::open_daily_log();
  // Standard output is captured only to keep the printed copy out of the test output.
  testing::internal::CaptureStdout();
  common::log_line("later");
  testing::internal::GetCapturedStdout();
  common::close_daily_log();
  EXPECT_EQ(read_text(path), "earlier\nlater\n");
}

TEST_F(Logging, DropsBlankLinesEverywhere) {
  const fs::path path = common::open_daily_log();
  testing::internal::CaptureStdout();
  common::log_line("a");
  common::log_line("");
  common::log_line(" \t\r\n");
  // U+3000, the ideographic space, also counts as blank.
  common::log_line("\u3000");
  common::log_line("✅ b");
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "a\n✅ b\n");
  EXPECT_EQ(read_text(path), "a\n✅ b\n");
}

TEST_F(Logging, ErrorLinesGoToStandardErrorAndTheFile) {
  const fs::path path = common::open_daily_log();
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  common::log_error_line("trace line");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "trace line\n");
  EXPECT_EQ(read_text(path), "trace line\n");
}

TEST_F(Logging, FileIsCompleteAfterEveryLine) {
  const fs::path path = common::open_daily_log();
  testing::internal::CaptureStdout();
  common::log_line("first");
  // Reading right after each call shows every line reaches the file at once.
  EXPECT_EQ(read_text(path), "first\n");
  common::log_line("second");
  EXPECT_EQ(read_text(path), "first\nsecond\n");
  testing::internal::GetCapturedStdout();
}

TEST_F(Logging, LinesOfManyThreadsNeverInterleave) {
  constexpr int thread_count = 8;
  constexpr int lines_per_thread = 300;
  const fs::path path = common::open_daily_log();
  // The 200-character padding makes each line long enough that unsynchronised writes would likely
  // be split.
  const std::string padding(200, 'x');
  testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int thread = 0; thread < thread_count; ++thread) {
    threads.emplace_back([thread, &padding] {
      for (int line = 0; line < lines_per_thread; ++line) {
        common::log_line("thread " + std::to_string(thread) + " line " + std::to_string(line) +
                         " " + padding + " end");
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  const std::string printed = testing::internal::GetCapturedStdout();
  common::close_daily_log();

  for (const std::string& text : {read_text(path), printed}) {
    std::istringstream lines(text);
    const std::regex whole_line("thread (\\d+) line (\\d+) x{200} end");
    // Every line must match whole and each thread's lines must appear in its own order; the check
    // runs on both the file and the captured output.
    std::vector<int> next_line(thread_count, 0);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
      std::smatch match;
      ASSERT_TRUE(std::regex_match(line, match, whole_line)) << line;
      const int thread = std::stoi(match[1]);
      EXPECT_EQ(std::stoi(match[2]), next_line[thread]++);
      ++count;
    }
    EXPECT_EQ(count, thread_count * lines_per_thread);
  }
}

TEST_F(Logging, UnwritableLogsFolderFallsBackToKeptTemporaryFile) {
  TemporaryFolder temporary_area;
  // TMPDIR points at a test folder so the fallback file lands where it can be checked, and is
  // restored afterwards.
  const char* previous = std::getenv("TMPDIR");
  const std::string previous_value = previous ? previous : "";
  ::setenv("TMPDIR", temporary_area.path().c_str(), 1);
  // A regular file named blocked makes creating blocked/logs fail.
  std::ofstream(folder_.path() / "blocked") << "a file where a folder should be";
  common::set_base_folder(folder_.path() / "blocked");

  testing::internal::CaptureStdout();
  const fs::path path = common::open_daily_log();
  const std::string printed = testing::internal::GetCapturedStdout();
  previous ? ::setenv("TMPDIR", previous_value.c_str(), 1) : ::unsetenv("TMPDIR");

  EXPECT_EQ(path.parent_path(), temporary_area.path());
  EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex(R"(classroom_\w{6}\.log)")))
      << path;
  EXPECT_EQ(printed, "⚠️ 无法写入日志目录 " +
                         (folder_.path() / "blocked" / "logs").string() +
                         "，使用临时文件: " + path.string() + "\n");
  EXPECT_EQ(read_text(path), "");  // the notice is not a log line

  testing::internal::CaptureStdout();
  common::log_line("kept");
  testing::internal::GetCapturedStdout();
  common::close_daily_log();
  EXPECT_EQ(read_text(path), "kept\n");
}

TEST_F(Logging, QueueFillsOnlyOnceEnabled) {
  testing::internal::CaptureStdout();
  common::log_line("before");
  // Before enable_log_queue, lines are not queued.
  EXPECT_TRUE(common::drain_log_queue().empty());
  common::enable_log_queue();
  common::log_line("one");
  common::log_line("  ");
  common::log_line("two");
  testing::internal::GetCapturedStdout();
  // Queued entries keep their newline, blank lines are skipped, and draining empties the queue.
  EXPECT_EQ(common::drain_log_queue(), (std::deque<std::string>{"one\n", "two\n"}));
  EXPECT_TRUE(common::drain_log_queue().empty());
}

}  // namespace
