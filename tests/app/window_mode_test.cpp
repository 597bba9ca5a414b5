// The Qt-free parts of window mode: the banner, the display endpoint rule and the console's
// description and link settings.

#include "app/window_mode.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/console_operator.h"
#include "app/gui_user_route.h"
#include "app/startup_banner.h"
#include "app/window_facility.h"
#include "common/settings.h"

namespace app {
namespace {

// Port 80 is the default HTTP port, so the banner leaves out the 使用端口 line there; any other port
// adds it between the address line and the warning. The first and last rules of 60 '=' carry an
// extra newline for spacing.
TEST(WindowMode, BannerShowsThePortLineOnlyAwayFromPortEighty) {
  const std::string rule(60, '=');
  EXPECT_EQ(banner_lines("http://192.168.1.20", 80),
            (std::vector<std::string>{"\n" + rule, "课堂互动教学评测系统", rule,
                                      "服务已启动，访问地址: http://192.168.1.20",
                                      "请勿关闭此窗口，否则服务将停止", rule + "\n"}));
  EXPECT_EQ(
      banner_lines("http://192.168.1.20:8080", 8080),
      (std::vector<std::string>{"\n" + rule, "课堂互动教学评测系统", rule,
                                "服务已启动，访问地址: http://192.168.1.20:8080", "使用端口: 8080",
                                "请勿关闭此窗口，否则服务将停止", rule + "\n"}));
}

TEST(WindowMode, DisplayEndpoints) {
  struct Case {
    const char* display;
    const char* socket_path;  // nullptr: TCP or unreadable
    const char* host;         // nullptr: no TCP endpoint
    unsigned short port;
  };
  // A bare :N or unix:N becomes the local socket X<N> under /tmp/.X11-unix with any screen part
  // dropped; host:N becomes TCP at 6000 + N, e.g. localhost:10.0 gives 6010. An empty value, no
  // colon, a non-numeric number or no number gives no endpoint.
  const Case cases[] = {
      {":0", "/tmp/.X11-unix/X0", nullptr, 0},
      {":99.0", "/tmp/.X11-unix/X99", nullptr, 0},
      {"unix:3", "/tmp/.X11-unix/X3", nullptr, 0},
      {"localhost:10.0", nullptr, "localhost", 6010},
      {"127.0.0.1:1", nullptr, "127.0.0.1", 6001},
      {"", nullptr, nullptr, 0},
      {"nonsense", nullptr, nullptr, 0},
      {":x", nullptr, nullptr, 0},
      {"host:", nullptr, nullptr, 0},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.display);
    const auto endpoint = x_display_endpoint(item.display);
    // Both expectations null marks a DISPLAY that must yield nothing at all.
    if (item.socket_path == nullptr && item.host == nullptr) {
      EXPECT_FALSE(endpoint.has_value());
      continue;
    }
    ASSERT_TRUE(endpoint.has_value());
    // The unused half of an endpoint is an empty string rather than absent.
    EXPECT_EQ(endpoint->socket_path, item.socket_path == nullptr ? "" : item.socket_path);
    EXPECT_EQ(endpoint->host, item.host == nullptr ? "" : item.host);
    EXPECT_EQ(endpoint->port, item.port);
  }
}

TEST(WindowMode, ConsoleTextsComeFromSettings) {
  // Clearing the variables and reloading settings gives the defaults; the later setenv values are
  // seen without calling reload_settings again.
  unsetenv("CONSOLE_SUPPORT_TEXT");
  unsetenv("CONSOLE_SUPPORT_CONTACT");
  unsetenv("CONSOLE_SOURCE_URL");
  common::reload_settings();
  const std::string fixed =
      "一句话生成互动网站，轻松实现作业发布评测、实时教学评价，制作发布网站和聊天一样简单！\n\n"
      "一键生成和发布多用户内网数据采集分析、无需配置内置数据库、多套成熟模板、本地化隐私保护。\n"
      "\n";
  // rfind(fixed, 0) == 0 checks that the description starts with the fixed text, and the size
  // check shows a default support text follows it.
  EXPECT_EQ(console_description().rfind(fixed, 0), 0u);
  EXPECT_GT(console_description().size(), fixed.size());
  EXPECT_FALSE(console_support_contact().empty());
  EXPECT_EQ(console_source_url(), "");

  setenv("CONSOLE_SUPPORT_TEXT", "技术支持：实验中学信息中心", 1);
  setenv("CONSOLE_SUPPORT_CONTACT", "电话 0000-0000", 1);
  setenv("CONSOLE_SOURCE_URL", "https://example.org/source", 1);
  EXPECT_EQ(console_description(), fixed + "技术支持：实验中学信息中心");
  EXPECT_EQ(console_support_contact(), "电话 0000-0000");
  EXPECT_EQ(console_source_url(), "https://example.org/source");
  unsetenv("CONSOLE_SUPPORT_TEXT");
  unsetenv("CONSOLE_SUPPORT_CONTACT");
  unsetenv("CONSOLE_SOURCE_URL");
}

TEST(WindowMode, GuiUserRouteFollowsTheOperator) {
  web::Request request;
  // A null operator means no one is signed in at the console; the route still answers 200, with
  // success false.
  set_console_operator(common::Json());
  web::Response answer = serve_gui_user(request);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(common::Json::parse(answer.body),
            common::Json::parse(R"({"success": false, "message": "GUI 未登录"})"));
  set_console_operator({{"username", "teach"}, {"name", ""}, {"role", "admin"}});
  answer = serve_gui_user(request);
  EXPECT_EQ(answer.status, 200);
  // Comparing dump() text also fixes the key order of the user object as username, name, role.
  EXPECT_EQ(common::Json::parse(answer.body).dump(),
            R"({"success":true,"user":{"username":"teach","name":"","role":"admin"}})");
  // Resets the process-wide operator so later tests start with no one signed in.
  set_console_operator(common::Json());
}

}  // namespace
}  // namespace app
