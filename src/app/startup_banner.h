#pragma once
// The lines logged in window mode once the port is chosen, telling the operator where the site is.

#include <string>
#include <vector>

namespace app {

// The banner, one log line each: an empty line and a rule of 60 "=", the system's name, the
// rule, "服务已启动，访问地址: {access_url}", "使用端口: {port}" (only when the port is not 80),
// "请勿关闭此窗口，否则服务将停止", and the rule followed by an empty line.
std::vector<std::string> banner_lines(const std::string& access_url, unsigned short port);

}  // namespace app
