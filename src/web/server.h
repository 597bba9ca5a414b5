#pragma once
// The HTTP server: Asio I/O threads read whole requests and write answers; handlers run on a
// fast pool (16 workers) or a slow pool. Keep-alive connections cost no worker while idle.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "web/router.h"

namespace web {

struct ServerOptions {
  std::string address = "0.0.0.0";
  unsigned short port = 8080;
  int io_threads = 2;
  int workers = 16;
  int slow_workers = 8;
  int connection_limit = 1000;
  std::size_t header_limit = 64 * 1024;
  std::uint64_t body_limit = 1024ull * 1024 * 1024;  // larger bodies answer 413
  std::size_t memory_body_limit = 4 * 1024 * 1024;   // larger bodies are spooled to a file
  // Forms carry uploaded files: beyond this their bodies are spooled too, so that forty students
  // sending photos at once never hold them all in memory.
  std::size_t memory_form_limit = 256 * 1024;
  int idle_timeout_seconds = 120;
  std::string secret_key;  // signs the session cookie
};

// Runs before every routed request; an answer stops the request there.
using BeforeRequest = std::function<std::optional<Response>(Request&)>;

class Server {
 public:
  Server(ServerOptions options, std::shared_ptr<const Router> router);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  void set_before_request(BeforeRequest hook);

  // Binds and listens; throws std::system_error when the port cannot be bound.
  void listen();
  // The bound port (useful when 0 was asked for).
  unsigned short port() const;
  // Serves until stop(); blocks the calling thread.
  void run();
  void stop();

  // The server's shared internals; connections hold it alive while they run.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Turns a request into an answer with the router and the hook, as a worker does. Exposed so
// that the pipeline can be tested without sockets.
Response dispatch(const Router& router, const BeforeRequest& hook, Request& request);

}  // namespace web
