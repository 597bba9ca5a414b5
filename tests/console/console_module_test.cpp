// The built server binary loads its desktop console from the module beside it, and runs in
// console mode, saying why, when the module is missing.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/server_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kConsoleModeLine = "⚠️ 桌面窗口功能不可用，以控制台模式运行";

// A server that may open its window on the test's (virtual) display.
void allow_window(test_support::ServerProcess& server) {
  server.set_environment("CLASSROOM_NO_GUI", std::nullopt);
}

TEST(ConsoleModule, TheServerOnADesktopLoadsTheModuleAndShowsItsConsole) {
  test_support::ServerProcess server;
  allow_window(server);
  ASSERT_TRUE(server.start()) << server.output();
  const std::string output = server.output();
  EXPECT_EQ(output.find(kConsoleModeLine), std::string::npos) << output;
  EXPECT_NE(output.find("服务已启动，访问地址: "), std::string::npos) << output;
  const auto end = server.stop(SIGTERM);
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited && end->status == 0) << server.output();
}

TEST(ConsoleModule, WithoutTheModuleTheServerSaysWhyAndRunsInConsoleMode) {
  test_support::ServerProcess server;
  const fs::path lone_binary = server.outside() / "bin" / "classroom-server";
  fs::create_directories(lone_binary.parent_path());
  fs::copy_file(CLASSROOM_SERVER_BINARY, lone_binary);
  server.set_binary(lone_binary);
  allow_window(server);
  ASSERT_TRUE(server.start()) << server.output();
  const std::string output = server.output();
  EXPECT_NE(output.find("⚠️ 桌面控制台模块无法加载: "), std::string::npos) << output;
  EXPECT_NE(output.find("classroom-console.so"), std::string::npos) << output;
  EXPECT_NE(output.find(kConsoleModeLine), std::string::npos) << output;
  const auto end = server.stop(SIGTERM);
  ASSERT_TRUE(end.has_value());
  EXPECT_TRUE(end->exited && end->status == 0) << server.output();
}

}  // namespace
