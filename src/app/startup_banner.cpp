/*
 * Builds the window-mode banner, with an empty line before and after it and a port line only when
 * the port is not 80.
 */
#include "app/startup_banner.h"

namespace app {

std::vector<std::string> banner_lines(const std::string& access_url, unsigned short port) {
  const std::string rule(60, '=');
  std::vector<std::string> lines = {"\n" + rule, "课堂互动教学评测系统", rule,
                                    "服务已启动，访问地址: " + access_url};
  if (port != 80) lines.push_back("使用端口: " + std::to_string(port));
  lines.push_back("请勿关闭此窗口，否则服务将停止");
  lines.push_back(rule + "\n");
  return lines;
}

}  // namespace app
