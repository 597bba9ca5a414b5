/*
 * Checks data-system start-up: the exact sequence of log lines, the store files created under the
 * base folder, and that each background worker is started once. It also checks that an unparseable
 * account store sends status 1 to the fatal exit handler and leaves the file untouched, and that
 * without a handler the process itself exits with status 1.
 */
#include "data_manager/data_system.h"

#include <vector>

#include "data_test_fixture.h"

namespace data_manager_test {
namespace {

using common::Json;

class DataSystemTest : public DataTest {
 protected:
  // Splits the collected log text at newlines; any text after the last newline is dropped, so only
  // complete lines are compared.
  std::vector<std::string> logged_lines() {
    std::vector<std::string> lines;
    std::string line;
    for (char character : logs()) {
      if (character == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += character;
      }
    }
    return lines;
  }
};

TEST_F(DataSystemTest, InitialisationLoadsBothStoresAndStartsExactlyOneOfEachWorker) {
  ASSERT_TRUE(data_manager::initialize_data());

  const std::vector<std::string> expected = {
      "🚀 初始化数据系统...",
      "✅ 账号数据已加载: 1 位教师, 0 名学生, 0 个班级",
      "✅ 共享数据已加载到内存，包含 pageTemplates: 1 个",
      "✅ 共享数据已加载: 1 个提示词模板",
      "🔄 自动保存线程已启动 (每1分钟检查一次)",
      "🧹 短信数据清理线程已启动 (每5分钟检查一次)",
      "✅ 数据系统初始化完成",
  };
  // Comparing whole vectors fixes both the order and the number of start-up lines, so an extra or
  // reordered message fails.
  EXPECT_EQ(logged_lines(), expected);
  EXPECT_TRUE(fs::exists(path("data/accounts.json")));
  for (const char* stem :
       {"prompt_templates", "interactive_templates", "assignment_templates", "page_templates"}) {
    EXPECT_TRUE(fs::exists(path("data/shared/" + std::string(stem) + ".json"))) << stem;
  }
  // initialize_data already started both workers, so further starts return false.
  EXPECT_FALSE(data_manager::start_auto_save());
  EXPECT_FALSE(data_manager::start_sms_cleanup());
}

TEST_F(DataSystemTest, ADamagedAccountStoreEndsTheProcessWithStatusOne) {
  write_text(path("data/accounts.json"), "not json");
  std::vector<int> statuses;
  // The handler records the status instead of exiting, so the test keeps running after the fatal
  // path.
  data_manager::set_fatal_exit_handler([&](int status) { statuses.push_back(status); });

  EXPECT_FALSE(data_manager::initialize_data());

  EXPECT_EQ(statuses, std::vector<int>{1});
  EXPECT_TRUE(logged("❌ 致命错误: 无法加载 accounts.json，程序将退出。请检查文件或修复后重试。\n"));
  EXPECT_FALSE(logged("数据系统初始化完成"));
  EXPECT_EQ(read_text(path("data/accounts.json")), "not json");
  EXPECT_TRUE(data_manager::start_auto_save());  // none was started
}

using DataSystemDeathTest = DataSystemTest;

TEST_F(DataSystemDeathTest, WithoutAHandlerTheProcessExitsWithStatusOne) {
  write_text(path("data/accounts.json"), "{");
  // The body runs in a child process; if initialize_data returned, std::exit(3) would give status
  // 3, so status 1 shows the exit happened inside the call.
  EXPECT_EXIT(
      {
        data_manager::initialize_data();
        std::exit(3);
      },
      ::testing::ExitedWithCode(1), "");
  // Checked in the parent after the child has exited: the damaged text must still be there.
  EXPECT_EQ(read_text(path("data/accounts.json")), "{");
}

}  // namespace
}  // namespace data_manager_test
