/*
 * Serves HTTP with Boost.Beast. The acceptor hands each new socket to the next I/O context in
 * turn. A Connection reads the header, then the body into memory or a spool file, and builds a
 * Request. That request is answered inline for Pool::io, or posted to a worker pool whose answer
 * returns to the connection's executor to be written. dispatch_matched turns a route match into a
 * Response, and it maps OPTIONS, unmatched paths, refused methods and exceptions to framework
 * answers. Server::State holds what connections share: the connection count that pauses accepting,
 * and the request counter read by the idle-memory timer.
 */
#include "web/server.h"

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/crypto.h"
#include "common/logging.h"
#include "common/text.h"
#include "web/file_range_body.h"
#include "web/idle_memory.h"
#include "web/open_file.h"
#include "web/session_cookie.h"
#include "web/url.h"

namespace web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

bool is_api_path(const std::string& path) { return common::starts_with(path, "/api/"); }

std::string joined_methods(const std::set<std::string>& methods) {
  std::string text;
  // std::set iterates in sorted order, so the list comes out alphabetical, such as "GET, HEAD,
  // OPTIONS".
  for (const std::string& method : methods) {
    if (!text.empty()) text += ", ";
    text += method;
  }
  return text;
}

// The answer to OPTIONS: the allowed methods, and under /api/ the cross-origin preflight.
Response options_response(const Request& request, const RouteMatch& match) {
  Response response;
  response.status = 200;
  response.set_header("Allow", joined_methods(match.allowed_methods));
  response.set_header("Content-Type", "text/html; charset=utf-8");
  // The preflight headers are added only for /api/ paths when the browser sends
  // Access-Control-Request-Method. The requested headers are echoed back unchanged.
  if (is_api_path(request.path) && !request.header("access-control-request-method").empty()) {
    response.set_header("Access-Control-Allow-Methods",
                        "DELETE, GET, HEAD, OPTIONS, PATCH, POST, PUT");
    std::string asked_headers = request.header("access-control-request-headers");
    if (!asked_headers.empty()) response.set_header("Access-Control-Allow-Headers", asked_headers);
  }
  return response;
}

void add_cross_origin_headers(const Request& request, Response& response) {
  // Only /api/ requests that carry an Origin get the wildcard origin. Vary: Origin marks the
  // answer as depending on that header for caches.
  if (!is_api_path(request.path) || request.header("origin").empty()) return;
  response.set_header("Access-Control-Allow-Origin", "*");
  response.set_header("Vary", "Origin");
}

Response run_handler(const RouteMatch& match, const BeforeRequest& hook, Request& request) {
  try {
    // OPTIONS is answered before the 404 check, so even an unmatched path gets 200 with "Allow:
    // OPTIONS".
    if (request.method == "OPTIONS") return options_response(request, match);
    if (!match.path_matched) return bare_response(404);
    if (match.handler == nullptr) {
      Response refused = bare_response(405);
      refused.set_header("Allow", joined_methods(match.allowed_methods));
      return refused;
    }
    // Route values are set before the hook runs so the hook can read them. A response returned by
    // the hook skips the handler entirely.
    request.route_values = match.values;
    if (hook) {
      if (auto early = hook(request)) return std::move(*early);
    }
    return (*match.handler)(request);
  } catch (const HttpError& error) {
    return bare_response(error.status);
  } catch (const std::exception& error) {
    common::log_error_line("Exception on " + request.path + " [" + request.method +
                           "]: " + error.what());
    return bare_response(500);
  } catch (...) {
    common::log_error_line("Exception on " + request.path + " [" + request.method + "]");
    return bare_response(500);
  }
}

Response dispatch_matched(const RouteMatch& match, const BeforeRequest& hook, Request& request) {
  Response response = run_handler(match, hook, request);
  // The cross-origin headers are added after run_handler, so they also reach 404, 405 and 500
  // answers.
  add_cross_origin_headers(request, response);
  return response;
}

}  // namespace

Response dispatch(const Router& router, const BeforeRequest& hook, Request& request) {
  RouteMatch match = router.match(request.method, request.path);
  return dispatch_matched(match, hook, request);
}

// ---------------------------------------------------------------------------------------------

namespace {

// One I/O context per I/O thread, each run by its thread alone: a connection lives on one of them,
// so its handlers never run at the same time and need no strand (whose locking and executor
// wrapping cost a noticeable share of a small file's answer).
std::vector<std::unique_ptr<asio::io_context>> make_io_contexts(int count) {
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  // At least one context exists even for a count of zero or less, so the acceptor always has one.
  for (int index = 0; index < std::max(count, 1); ++index) {
    // A concurrency hint of 1 tells Asio that only a single thread runs this context.
    contexts.push_back(std::make_unique<asio::io_context>(1));
  }
  return contexts;
}

}  // namespace

struct Server::State : std::enable_shared_from_this<Server::State> {
  State(ServerOptions server_options, std::shared_ptr<const Router> server_router)
      : options(std::move(server_options)),
        router(std::move(server_router)),
        io_contexts(make_io_contexts(options.io_threads)),
        acceptor(*io_contexts.front()),
        fast_pool(static_cast<std::size_t>(options.workers)),
        slow_pool(static_cast<std::size_t>(options.slow_workers)) {
    // An I/O thread whose context has no connection yet must keep running.
    for (auto& context : io_contexts) keep_running.push_back(asio::make_work_guard(*context));
  }

  ServerOptions options;
  std::shared_ptr<const Router> router;
  BeforeRequest hook;
  std::vector<std::unique_ptr<asio::io_context>> io_contexts;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;
  // Only accept_next touches this, and it always runs on the acceptor's executor.
  std::size_t next_context = 0;  // the context of the next connection; the acceptor's own
  tcp::acceptor acceptor;
  asio::thread_pool fast_pool;
  asio::thread_pool slow_pool;
  // It is incremented before each Connection is made and decremented in its destructor.
  // accept_next compares it with connection_limit.
  std::atomic<int> open_connections{0};
  // accept_next sets this when it stops at the limit. connection_closed clears it with exchange,
  // so only one restart is posted.
  std::atomic<bool> accept_paused{false};
  std::atomic<bool> stopping{false};
  // Counted once per request in Connection::run. watch_idle_memory hands it to idle_memory every
  // second.
  std::atomic<std::uint64_t> answered_requests{0};
  asio::steady_timer idle_memory_timer{*io_contexts.front()};
  IdleMemoryRelease idle_memory;

  void accept_next();
  void connection_closed();
  void watch_idle_memory();
};

namespace {

// Removes a temporary download once its answer has gone out (or the connection dropped).
struct RemoveWhenDone {
  std::filesystem::path path;
  ~RemoveWhenDone() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove(path, ignored);
  }
};

// Returns the value of the first cookie with exactly this name, and empty when there is none. For
// example, name "s" in "a=1; s=xyz" gives "xyz".
std::string cookie_value(const std::string& cookie_header, const std::string& name) {
  for (const std::string& piece : common::split(cookie_header, ';')) {
    std::string item = common::trim(piece);
    if (common::starts_with(item, name + "=")) return item.substr(name.size() + 1);
  }
  return {};
}

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, std::shared_ptr<Server::State> server)
      : stream_(std::move(socket)), server_(std::move(server)) {}

  // This runs when the last shared_ptr to the connection goes away, and it can resume a paused
  // acceptor.
  ~Connection() { server_->connection_closed(); }

  void start() {
    // The peer does not change for the connection's life: ask the system once, not per request.
    beast::error_code ignored;
    const auto endpoint = stream_.socket().remote_endpoint(ignored);
    if (!ignored) remote_address_ = endpoint.address().to_string();
    // The stream's executor is the I/O context chosen at accept, so every later step of this
    // connection runs on that one thread.
    asio::dispatch(stream_.get_executor(),
                   beast::bind_front_handler(&Connection::read_header, shared_from_this()));
  }

 private:
  using HeaderParser = http::request_parser<http::empty_body>;
  using StringParser = http::request_parser<http::string_body>;
  using FileParser = http::request_parser<http::file_body>;

  void read_header() {
    // A fresh parser is made for each request. The idle timeout bounds how long a kept-alive
    // client may stay silent.
    header_parser_.emplace();
    header_parser_->header_limit(static_cast<std::uint32_t>(server_->options.header_limit));
    header_parser_->body_limit(server_->options.body_limit);
    stream_.expires_after(std::chrono::seconds(server_->options.idle_timeout_seconds));
    http::async_read_header(stream_, buffer_, *header_parser_,
                            beast::bind_front_handler(&Connection::on_header, shared_from_this()));
  }

  void on_header(beast::error_code error, std::size_t) {
    // A declared length over the limit is refused before any body byte is read.
    if (error == http::error::body_limit) return refuse(413);
    if (error) return close();
    auto& header = header_parser_->get();
    auto declared = header_parser_->content_length();
    if (declared && *declared > server_->options.body_limit) return refuse(413);
    // A client that sent "Expect: 100-continue" waits for this interim answer before sending its
    // body. The answer goes out only after the size checks pass, so a refused upload is never
    // invited.
    if (common::to_lower_ascii(std::string(header[http::field::expect])) == "100-continue") {
      auto self = shared_from_this();
      // The string is static so its buffer outlives the asynchronous write.
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::async_write(stream_, asio::buffer(kContinue),
                        [self](beast::error_code write_error, std::size_t) {
                          if (write_error) return self->close();
                          self->read_body();
                        });
      return;
    }
    read_body();
  }

  // A form body (multipart/..., any letter case): it may carry uploaded files.
  bool is_form() const {
    const auto content_type = header_parser_->get()[http::field::content_type];
    // The first ten characters are compared ignoring case, so "Multipart/Form-Data; boundary=x"
    // counts as a form.
    return beast::iequals(content_type.substr(0, 10), "multipart/");
  }

  void read_body() {
    auto declared = header_parser_->content_length();
    // Chunked bodies have no known size and are always spooled. Otherwise the memory limits
    // decide, with a separate limit for forms. For example, if the form limit is 64 KiB and the
    // body limit is 1 MiB, a 100 KiB multipart upload is spooled while a 100 KiB JSON body stays
    // in memory.
    bool large = header_parser_->chunked() ||
                 (declared && *declared > server_->options.memory_body_limit) ||
                 (declared && *declared > server_->options.memory_form_limit && is_form());
    // Uploads may take long on a busy school network; the idle limit is for waiting clients.
    // A request without a body keeps its timer: re-arming it costs a system call.
    if (large || declared.value_or(0) > 0) {
      stream_.expires_after(std::chrono::seconds(server_->options.idle_timeout_seconds * 10));
    }
    if (large) {
      // A random name in the system temporary folder keeps concurrent uploads apart.
      spool_path_ = std::filesystem::temp_directory_path() /
                    ("classroom-body-" + common::random_hex(12) + ".spool");
      // The header already read moves into a parser that has a file or string body. header_parser_
      // stays moved-from until the next read_header replaces it.
      file_parser_.emplace(std::move(*header_parser_));
      beast::error_code open_error;
      file_parser_->get().body().open(spool_path_.c_str(), beast::file_mode::write, open_error);
      // A spool file that cannot be created gets 500 before the body is read, and refuse then
      // lingers to drain the body.
      if (open_error) return refuse(500);
      http::async_read(stream_, buffer_, *file_parser_,
                       beast::bind_front_handler(&Connection::on_body, shared_from_this()));
    } else {
      string_parser_.emplace(std::move(*header_parser_));
      http::async_read(stream_, buffer_, *string_parser_,
                       beast::bind_front_handler(&Connection::on_body, shared_from_this()));
    }
  }

  void on_body(beast::error_code error, std::size_t) {
    if (error == http::error::body_limit) return refuse(413);
    if (error) return close();
    auto request = std::make_shared<Request>();
    // At this point exactly one of the two body parsers is set, depending on the choice made in
    // read_body.
    if (string_parser_) {
      fill_request(string_parser_->get(), *request);
      request->body = std::move(string_parser_->get().body());
      // Keep-alive and version are saved before the parser is reset because copy_headers needs
      // them for the answer.
      keep_alive_ = string_parser_->get().keep_alive();
      version_ = string_parser_->get().version();
      string_parser_.reset();
    } else {
      fill_request(file_parser_->get(), *request);
      file_parser_->get().body().close();
      // Ownership of the spool file passes to the Request, whose destructor deletes it. Clearing
      // spool_path_ stops close from deleting the file while the handler still reads it.
      request->body_file = spool_path_;
      spool_path_.clear();
      keep_alive_ = file_parser_->get().keep_alive();
      version_ = file_parser_->get().version();
      file_parser_.reset();
    }
    run(std::move(request));
  }

  template <class Message>
  void fill_request(const Message& message, Request& request) {
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    std::size_t question = request.target.find('?');
    std::string raw_path = request.target.substr(0, question);
    // Only the path part is percent-decoded here. The query text is passed to parse_query.
    request.path = percent_decode(raw_path);
    if (question != std::string::npos)
      request.query = parse_query(request.target.substr(question + 1));
    for (const auto& field : message) {
      request.headers.emplace_back(common::to_lower_ascii(std::string(field.name_string())),
                                   std::string(field.value()));
    }
    request.remote_address = remote_address_;
    // A missing cookie, or one that read_session rejects, leaves the request's default
    // empty-object session.
    std::string cookie = cookie_value(request.header("cookie"), kSessionCookieName);
    if (!cookie.empty()) {
      if (auto session = read_session(cookie, server_->options.secret_key)) {
        request.session = std::move(*session);
      }
    }
  }

  // Hands the request to a worker, whose answer comes back to this connection's strand; the
  // cheap file routes are answered right here instead, saving two thread hand-offs.
  void run(std::shared_ptr<Request> request) {
    server_->answered_requests.fetch_add(1, std::memory_order_relaxed);
    RouteMatch match = server_->router->match(request->method, request->path);
    if (match.pool == Pool::io) {
      // HEAD is noted before the request is released because write needs it afterwards.
      bool head = request->method == "HEAD";
      Response response = answer(match, *request);
      request.reset();
      return write(std::move(response), head);
    }
    auto& pool = match.pool == Pool::slow ? server_->slow_pool : server_->fast_pool;
    auto self = shared_from_this();
    // The lambda holds self, which keeps this connection and, through server_, the router alive.
    // The handler pointer inside match points into that router.
    asio::post(pool, [self, request, match = std::move(match)]() mutable {
      bool head = request->method == "HEAD";
      Response response = self->answer(match, *request);
      request.reset();  // temporary upload files go now, not after the answer is written
      // The answer is posted back to the stream's executor, so writing and the next read happen on
      // the connection's own thread again.
      asio::post(self->stream_.get_executor(),
                 [self, response = std::move(response), head]() mutable {
                   self->write(std::move(response), head);
                 });
    });
  }

  Response answer(const RouteMatch& match, Request& request) {
    Response response = dispatch_matched(match, server_->hook, request);
    if (request.session_changed) {
      // The cookie is appended rather than set, so it goes alongside any Set-Cookie the handler
      // added.
      response.headers.emplace_back(
          "Set-Cookie", session_set_cookie(request.session, server_->options.secret_key));
    }
    return response;
  }

  template <class Body>
  void copy_headers(const Response& response, http::response<Body>& message) {
    message.result(static_cast<unsigned>(response.status));
    message.version(version_);
    message.set(http::field::server, "classroom-server");
    // insert is used rather than set, so repeated names such as several Set-Cookie lines all go
    // out.
    for (const auto& [name, value] : response.headers) message.insert(name, value);
    message.keep_alive(keep_alive_);
  }

  void write(Response response, bool head) {
    // HEAD, 304, 204 and 1xx answers carry no body. For HEAD, the Content-Length still gives the
    // size the body would have had.
    bool no_body = head || response.status == 304 || response.status == 204 ||
                   (response.status >= 100 && response.status < 200);
    if (response.file) {
      if (response.file->remove_after_send) {
        // cleanup_ holds the file until the write completes, or until the connection is destroyed
        // if that comes first.
        auto cleanup = std::make_shared<RemoveWhenDone>();
        cleanup->path = response.file->path;
        cleanup_ = cleanup;
      }
      if (!no_body) return write_file(std::move(response));
      auto message = std::make_shared<http::response<http::empty_body>>();
      copy_headers(response, *message);
      message->content_length(response.file->length);
      return send(message);
    }
    if (no_body) {
      auto message = std::make_shared<http::response<http::empty_body>>();
      copy_headers(response, *message);
      // 304 and 204 get no Content-Length at all. Other bodiless answers declare the length of the
      // body they would have had.
      if (response.status != 304 && response.status != 204) {
        message->content_length(response.body.size());
      }
      return send(message);
    }
    auto message = std::make_shared<http::response<http::string_body>>();
    copy_headers(response, *message);
    message->body() = std::move(response.body);
    message->prepare_payload();
    send(message);
  }

  void write_file(Response response) {
    auto message = std::make_shared<http::response<FileRangeBody>>();
    copy_headers(response, *message);
    std::shared_ptr<const OpenFile> file = response.file->opened;
    // When the responder opened no file, the path is opened now. A file that is gone or not
    // regular gets a bare 404 instead.
    if (!file) {
      auto opened = open_regular_file(response.file->path);
      if (opened) file = std::move(opened->file);
    }
    if (!file) {
      Response missing = bare_response(404);
      return write(std::move(missing), false);
    }
    message->body().file = std::move(file);
    // These come from the responder. For example, offset 0 with the file size sends the whole
    // file, and offset 100 with length 50 sends bytes 100 to 149.
    message->body().offset = response.file->offset;
    message->body().length = response.file->length;
    message->prepare_payload();
    send(message);
  }

  template <class Message>
  void send(std::shared_ptr<Message> message) {
    // need_eof follows from the version and keep-alive set in copy_headers. It is read before the
    // write so the completion knows whether to close.
    bool close_after = message->need_eof();
    // The longer timeout gives slow clients time to receive large files.
    stream_.expires_after(std::chrono::seconds(server_->options.idle_timeout_seconds * 10));
    auto self = shared_from_this();
    http::async_write(stream_, *message,
                      [self, message, close_after](beast::error_code error, std::size_t) {
                        // Dropping cleanup_ here deletes a temporary download once its write has
                        // finished or failed.
                        self->cleanup_.reset();
                        // stopping is checked first so that no new read starts during shutdown. A
                        // refused connection lingers, and a kept-alive one loops back to
                        // read_header.
                        if (error || self->server_->stopping) return self->close();
                        if (self->refused_) return self->linger();
                        if (close_after) return self->close();
                        self->read_header();
                      });
  }

  // After refusing a request whose body was never read, the client may still be sending it;
  // closing at once would reset the connection and could destroy the answer in flight. So
  // the sending side is shut, and what still arrives is read and dropped for a short while.
  void linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    // Each call re-arms the timer, so lingering lasts until the client closes or stays silent for
    // five seconds.
    stream_.expires_after(std::chrono::seconds(5));
    discard_.resize(16 * 1024);
    stream_.async_read_some(asio::buffer(discard_),
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                              if (error) return self->close();
                              self->linger();
                            });
  }

  // An answer sent before the body was read; the connection cannot be reused after it.
  void refuse(int status) {
    keep_alive_ = false;
    refused_ = true;
    // The refusal is always answered as HTTP/1.1, whatever version the client declared.
    version_ = 11;
    Response response = bare_response(status);
    write(std::move(response), false);
  }

  void close() {
    // A spool file left by a failed or interrupted body read is closed and deleted here. Once it
    // has been handed to a Request the path is empty, and the request deletes the file.
    if (!spool_path_.empty()) {
      std::error_code ignored;
      if (file_parser_) file_parser_->get().body().close();
      std::filesystem::remove(spool_path_, ignored);
      spool_path_.clear();
    }
    beast::error_code ignored;
    // Errors are ignored because the socket may already be closed by the peer.
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.socket().close(ignored);
  }

  beast::tcp_stream stream_;
  std::shared_ptr<Server::State> server_;
  beast::flat_buffer buffer_;
  std::optional<HeaderParser> header_parser_;
  std::optional<StringParser> string_parser_;
  std::optional<FileParser> file_parser_;
  std::filesystem::path spool_path_;
  std::shared_ptr<RemoveWhenDone> cleanup_;
  std::string remote_address_;
  std::vector<char> discard_;
  bool keep_alive_ = true;
  bool refused_ = false;
  unsigned version_ = 11;
};

}  // namespace

void Server::State::accept_next() {
  if (stopping) return;
  // At the limit no accept stays pending; connection_closed restarts accepting later.
  if (open_connections.load() >= options.connection_limit) {
    // At the limit new clients wait in the listen backlog until a connection closes.
    accept_paused = true;
    return;
  }
  auto self = shared_from_this();
  // Connections are assigned round-robin. With four contexts, the fifth connection lands on the
  // first context again.
  asio::io_context& context = *io_contexts[next_context++ % io_contexts.size()];
  acceptor.async_accept(context, [self](beast::error_code error, tcp::socket socket) {
    // After stop, the acceptor is closed and the pending accept completes; this check ends the
    // chain.
    if (self->stopping) return;
    if (!error) {
      // The count is raised before the Connection exists, so its destructor's decrement always has
      // a matching increment.
      ++self->open_connections;
      std::make_shared<Connection>(std::move(socket), self)->start();
    }
    // Accepting continues even after a failed accept.
    self->accept_next();
  });
}

void Server::State::watch_idle_memory() {
  idle_memory_timer.expires_after(std::chrono::seconds(1));
  idle_memory_timer.async_wait([self = shared_from_this()](beast::error_code error) {
    if (error || self->stopping) return;
    // The counter goes to on_tick once a second, and release_free_memory runs only when on_tick
    // returns true.
    if (self->idle_memory.on_tick(self->answered_requests.load(std::memory_order_relaxed))) {
      // Off the I/O threads: a request arriving meanwhile is not held up by the release.
      asio::post(self->slow_pool, release_free_memory);
    }
    self->watch_idle_memory();
  });
}

void Server::State::connection_closed() {
  --open_connections;
  // exchange ensures only one closing connection posts the restart. The restart runs on the
  // acceptor's executor, as every call of accept_next does.
  if (accept_paused.exchange(false)) {
    asio::post(acceptor.get_executor(), [self = shared_from_this()] { self->accept_next(); });
  }
}

Server::Server(ServerOptions options, std::shared_ptr<const Router> router)
    : state_(std::make_shared<State>(std::move(options), std::move(router))) {}

Server::~Server() { stop(); }

void Server::set_before_request(BeforeRequest hook) { state_->hook = std::move(hook); }

void Server::listen() {
  auto address = asio::ip::make_address(state_->options.address);
  tcp::endpoint endpoint(address, state_->options.port);
  state_->acceptor.open(endpoint.protocol());
  // This lets a restarted server bind the port while old connections are still in TIME_WAIT.
  state_->acceptor.set_option(asio::socket_base::reuse_address(true));
  state_->acceptor.bind(endpoint);
  state_->acceptor.listen(asio::socket_base::max_listen_connections);
}

// This gives the port actually bound, which differs from the options when they asked for port 0.
unsigned short Server::port() const { return state_->acceptor.local_endpoint().port(); }

// This call blocks. The calling thread runs the first context, which holds the acceptor and the
// timer, and one extra thread runs each other context. Because of the work guards, run returns
// only after stop.
void Server::run() {
  asio::post(state_->acceptor.get_executor(), [state = state_] { state->accept_next(); });
  state_->watch_idle_memory();
  std::vector<std::thread> extra_threads;
  for (std::size_t index = 1; index < state_->io_contexts.size(); ++index) {
    extra_threads.emplace_back([state = state_, index] { state->io_contexts[index]->run(); });
  }
  state_->io_contexts.front()->run();
  for (auto& thread : extra_threads) thread.join();
}

void Server::stop() {
  // exchange makes stop take effect once, so the destructor's call after an explicit stop does
  // nothing.
  if (state_->stopping.exchange(true)) return;
  beast::error_code ignored;
  // Closing the acceptor and cancelling the timer are posted to the acceptor's executor, the
  // thread that uses those objects.
  asio::post(state_->acceptor.get_executor(), [state = state_] {
    beast::error_code error;
    state->acceptor.close(error);
    state->idle_memory_timer.cancel();
  });
  // Stopping each context makes its run return even though the work guards are still held.
  for (auto& context : state_->io_contexts) context->stop();
  state_->fast_pool.stop();
  state_->slow_pool.stop();
}

}  // namespace web
