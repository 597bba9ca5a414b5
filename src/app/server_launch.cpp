/*
 * Serves the router over HTTP on every IPv4 interface with fixed worker and connection limits, and
 * runs the account hook before each request. The server becomes the stop action only after it has
 * bound its port, and the action is cleared once run returns.
 */
#include "app/server_launch.h"

#include <cstdlib>
#include <exception>

#include "accounts/session_identity.h"
#include "app/stop_signals.h"
#include "common/crypto.h"
#include "common/logging.h"
#include "web/server.h"

namespace app {

namespace {

constexpr int kWorkerThreads = 16;
constexpr int kConnectionLimit = 1000;

web::ServerOptions server_options(unsigned short port) {
  web::ServerOptions options;
  options.address = "0.0.0.0";
  options.port = port;
  options.workers = kWorkerThreads;
  options.connection_limit = kConnectionLimit;
  options.secret_key = session_secret_key();
  return options;
}

}  // namespace

std::string session_secret_key() {
  const char* key = std::getenv("SECRET_KEY");
  // An empty SECRET_KEY counts as unset; without one, the key changes on every start.
  if (key != nullptr && *key != '\0') return key;
  return common::random_hex(32);
}

int run_server(unsigned short port, std::shared_ptr<const web::Router> router) {
  common::log_line("🚀 启动生产服务器: 0.0.0.0:" + std::to_string(port) + " (" +
                   std::to_string(kWorkerThreads) + " 个工作线程, 最多 " +
                   std::to_string(kConnectionLimit) + " 个连接)");
  web::Server server(server_options(port), std::move(router));
  server.set_before_request(accounts::before_request);
  try {
    server.listen();
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ 服务器启动失败: ") + error.what());
    return 1;
  }
  // A stop signal that arrived during start-up refuses the action, so the server never runs and 0
  // comes back at once.
  if (!set_stop_action([&server] { server.stop(); })) return 0;
  server.run();
  set_stop_action(nullptr);
  return 0;
}

}  // namespace app
