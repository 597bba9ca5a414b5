/*
 * Runs the real server on a loopback port and talks to it over HTTP with Boost.Beast. It checks
 * keep-alive, JSON body rules, error handling, body spooling and limits, multipart parsing, signed
 * session cookies and the CORS preflight. RunningServer starts the server on its own thread and
 * stops and joins it when the test ends. Client holds one TCP connection and writes each request
 * and reads its response on it in turn. echo_router's handlers report back what the server gave
 * them, such as the JSON type, the body size and whether it was spooled, or the parsed form, so
 * tests inspect request handling through response bodies.
 */
#include "web/server.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <thread>

#include "web/session_cookie.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// A server on a free loopback port, run on its own thread for the test's lifetime.
class RunningServer {
 public:
  // Address, port and key are overwritten whatever the caller passes, so tests choose only limits.
  // Port 0 lets the system pick a free port; listen binds it before run starts, so port() is
  // usable as soon as the constructor returns.
  explicit RunningServer(std::shared_ptr<web::Router> router, web::ServerOptions options = {}) {
    options.address = "127.0.0.1";
    options.port = 0;
    options.secret_key = "test-key";
    server_ = std::make_unique<web::Server>(options, router);
    server_->listen();
    thread_ = std::thread([this] { server_->run(); });
  }
  ~RunningServer() {
    server_->stop();
    thread_.join();
  }
  unsigned short port() const { return server_->port(); }
  web::Server& server() { return *server_; }

 private:
  std::unique_ptr<web::Server> server_;
  std::thread thread_;
};

// One keep-alive connection that sends raw requests.
class Client {
 public:
  explicit Client(unsigned short port) : stream_(io_) {
    stream_.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  }
  // Each request goes out as HTTP/1.1 with a Host header and a length set by prepare_payload, and
  // no Connection: close, so the connection stays open between calls.
  http::response<http::string_body> send(http::request<http::string_body> request) {
    request.version(11);
    request.set(http::field::host, "127.0.0.1");
    request.prepare_payload();
    http::write(stream_, request);
    http::response_parser<http::string_body> parser;
    // The limit is raised so that large responses are not refused by the parser.
    parser.body_limit(64 * 1024 * 1024);
    // A HEAD answer carries a Content-Length but no body, so the parser must be told not to wait
    // for one.
    if (request.method() == http::verb::head) parser.skip(true);
    http::read(stream_, buffer_, parser);
    return parser.release();
  }
  http::response<http::string_body> send(http::verb method, const std::string& target,
                                         const std::string& body = "",
                                         const std::string& content_type = "") {
    http::request<http::string_body> request{method, target, 11};
    request.body() = body;
    if (!content_type.empty()) request.set(http::field::content_type, content_type);
    return send(std::move(request));
  }

 private:
  asio::io_context io_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
};

std::shared_ptr<web::Router> echo_router() {
  auto router = std::make_shared<web::Router>();
  router->get("/hello", [](web::Request&) { return web::text_response("hi", "text/plain"); });
  // Only the type name of the parsed body comes back, which shows whether parsing succeeded and
  // what it produced.
  router->post("/api/json", [](web::Request& request) {
    const web::Json& body = request.json();
    return web::json_response({{"type", body.type_name()}});
  });
  router->post("/api/size", [](web::Request& request) {
    // The tests expect body_text to give the whole body even when it went to body_file, so the
    // size reads the same in both cases.
    return web::json_response(
        {{"size", request.body_text().size()}, {"spooled", request.body_file.has_value()}});
  });
  router->post("/api/form", [](web::Request& request) {
    web::Json files = web::Json::array();
    for (const web::FormFile& file : request.files()) {
      files.push_back({{"field", file.field_name}, {"name", file.filename}, {"size", file.size}});
    }
    // form_values gathers every value of a repeated field, and each uploaded file is listed with
    // its field, name and size in body order.
    return web::json_response({{"names", request.form_values("name")}, {"files", files}});
  });
  router->get("/api/fail",
              [](web::Request&) -> web::Response { throw std::runtime_error("boom"); });
  router->post("/api/session", [](web::Request& request) {
    // The query's user is stored and the session marked changed; the test reads the Set-Cookie
    // header from this answer.
    request.session["user"] = request.query_value_or("user", "");
    request.mark_session_changed();
    return web::json_message(true, "ok");
  });
  router->get("/api/session",
              [](web::Request& request) { return web::json_response(request.session); });
  return router;
}

TEST(ServerTest, ServesManyRequestsOnOneKeepAliveConnection) {
  RunningServer running(echo_router());
  Client client(running.port());
  // Five requests on one connection show that the server keeps the connection open after each
  // answer.
  for (int round = 0; round < 5; ++round) {
    auto answer = client.send(http::verb::get, "/hello");
    EXPECT_EQ(answer.result_int(), 200);
    EXPECT_EQ(answer.body(), "hi");
  }
  auto head = client.send(http::verb::head, "/hello");
  EXPECT_EQ(head.result_int(), 200);
  // "2" is the length of "hi": HEAD reports the size of the GET body without sending the body.
  EXPECT_EQ(head[http::field::content_length], "2");
  EXPECT_EQ(client.send(http::verb::post, "/hello").result_int(), 405);
  EXPECT_EQ(client.send(http::verb::get, "/nowhere").result_int(), 404);
}

TEST(ServerTest, JsonBodiesFollowTheFrameworkRules) {
  RunningServer running(echo_router());
  Client client(running.port());
  // A JSON body under a non-JSON type gets 415, malformed JSON under the right type gets 400, and
  // a charset parameter does not stop the type from matching.
  EXPECT_EQ(client.send(http::verb::post, "/api/json", "{}", "text/plain").result_int(), 415);
  EXPECT_EQ(client.send(http::verb::post, "/api/json", "{bad", "application/json").result_int(),
            400);
  auto list = client.send(http::verb::post, "/api/json", "[1]", "application/json; charset=utf-8");
  EXPECT_EQ(list.result_int(), 200);
  EXPECT_EQ(web::Json::parse(list.body())["type"], "array");
}

TEST(ServerTest, HandlerErrorsBecomeBare500AndTheConnectionLives) {
  RunningServer running(echo_router());
  Client client(running.port());
  // The thrown exception becomes a 500, and the next request on the same connection still gets
  // 200.
  EXPECT_EQ(client.send(http::verb::get, "/api/fail").result_int(), 500);
  EXPECT_EQ(client.send(http::verb::get, "/hello").result_int(), 200);
}

TEST(ServerTest, LargeBodiesAreSpooledAndOversizedOnesRefused) {
  web::ServerOptions options;
  options.memory_body_limit = 1024;
  // With these limits a 3-byte body stays in memory. A 5000-byte one exceeds 1024, so it is
  // spooled, yet it still reads back whole. A 100000-byte one exceeds 65536 and gets 413.
  options.body_limit = 64 * 1024;
  RunningServer running(echo_router(), options);
  Client small(running.port());
  auto in_memory = web::Json::parse(small.send(http::verb::post, "/api/size", "abc").body());
  EXPECT_EQ(in_memory["spooled"], false);
  auto spooled =
      web::Json::parse(small.send(http::verb::post, "/api/size", std::string(5000, 'x')).body());
  EXPECT_EQ(spooled["spooled"], true);
  EXPECT_EQ(spooled["size"], 5000);
  // The oversized body is sent on a connection of its own, apart from the one the earlier requests
  // used.
  Client big(running.port());
  EXPECT_EQ(big.send(http::verb::post, "/api/size", std::string(100000, 'x')).result_int(), 413);
}

TEST(ServerTest, FormBodiesAreSpooledFromTheirOwnSmallerSize) {
  web::ServerOptions options;
  // The 5000-byte JSON body stays in memory under the default memory_body_limit. The same bytes
  // under a multipart type are spooled past this lower form limit, whatever the type's letter case
  // and with or without a boundary parameter.
  options.memory_form_limit = 1024;
  RunningServer running(echo_router(), options);
  Client client(running.port());
  const std::string body(5000, 'x');
  auto json =
      web::Json::parse(client.send(http::verb::post, "/api/size", body, "application/json").body());
  EXPECT_EQ(json["spooled"], false);
  for (const char* form_type : {"multipart/form-data; boundary=XyZ", "Multipart/Form-Data"}) {
    auto form =
        web::Json::parse(client.send(http::verb::post, "/api/size", body, form_type).body());
    EXPECT_EQ(form["spooled"], true) << form_type;
    EXPECT_EQ(form["size"], 5000) << form_type;
  }
}

TEST(ServerTest, MultipartKeepsEveryFieldAndFileName) {
  web::ServerOptions options;
  options.memory_body_limit = 100;  // the same reader must work on a spooled body
  // The same request runs once with the body held in memory and once with it spooled past 100
  // bytes, so the multipart reader is checked on both.
  for (std::size_t limit : {std::size_t{1024 * 1024}, std::size_t{100}}) {
    options.memory_body_limit = limit;
    RunningServer running(echo_router(), options);
    Client client(running.port());
    std::string body =
        "--XyZ\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\n甲\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\n乙\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"files\"; filename=\"作业 1.txt\"\r\n"
        "Content-Type: text/plain\r\n\r\nline one\r\nline two\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"files\"; filename=\"dir/b.bin\"\r\n\r\n"
        "\r\n--XyZ--\r\n";
    auto answer =
        client.send(http::verb::post, "/api/form", body, "multipart/form-data; boundary=XyZ");
    ASSERT_EQ(answer.result_int(), 200) << limit;
    auto parsed = web::Json::parse(answer.body());
    EXPECT_EQ(parsed["names"], web::Json({"甲", "乙"}));
    ASSERT_EQ(parsed["files"].size(), 2u);
    EXPECT_EQ(parsed["files"][0]["name"], "作业 1.txt");
    // The first file holds "line one\r\nline two", 8 + 2 + 8 = 18 bytes. The CR LF before the next
    // boundary belongs to the delimiter, not the file, and for the same reason the second file is
    // empty.
    EXPECT_EQ(parsed["files"][0]["size"], 18);
    // The file name is kept exactly as sent, slash included.
    EXPECT_EQ(parsed["files"][1]["name"], "dir/b.bin");
    EXPECT_EQ(parsed["files"][1]["size"], 0);
    EXPECT_EQ(
        client.send(http::verb::post, "/api/form", "garbage", "multipart/form-data; boundary=XyZ")
            .result_int(),
        400);
  }
}

TEST(ServerTest, SessionCookieIsSignedAndRoundTrips) {
  RunningServer running(echo_router());
  Client client(running.port());
  auto set = client.send(http::verb::post, "/api/session?user=amy");
  std::string cookie = std::string(set[http::field::set_cookie]);
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Lax"), std::string::npos);
  // The cookie's name=value pair is everything before the first attribute, and sending it back
  // unchanged restores the session.
  std::string value = cookie.substr(0, cookie.find(';'));

  http::request<http::string_body> read{http::verb::get, "/api/session", 11};
  read.set(http::field::cookie, value);
  EXPECT_EQ(web::Json::parse(client.send(read).body())["user"], "amy");

  // A session signed with another key is ignored, so the handler sees an empty session instead of
  // the forged user.
  std::string forged = web::sign_session({{"user", "admin"}}, "other-key");
  http::request<http::string_body> forged_read{http::verb::get, "/api/session", 11};
  forged_read.set(http::field::cookie, std::string("session=") + forged);
  EXPECT_EQ(web::Json::parse(client.send(forged_read).body()), web::Json::object());
}

TEST(ServerTest, ApiPathsAnswerTheCrossOriginPreflight) {
  RunningServer running(echo_router());
  Client client(running.port());
  http::request<http::string_body> preflight{http::verb::options, "/api/json", 11};
  preflight.set(http::field::origin, "http://elsewhere");
  preflight.set(http::field::access_control_request_method, "POST");
  // The preflight to an /api/ path is answered 200, allowing any origin and echoing the requested
  // headers.
  preflight.set(http::field::access_control_request_headers, "content-type");
  auto answer = client.send(preflight);
  EXPECT_EQ(answer.result_int(), 200);
  EXPECT_EQ(answer[http::field::access_control_allow_origin], "*");
  EXPECT_EQ(answer[http::field::access_control_allow_headers], "content-type");

  http::request<http::string_body> simple{http::verb::get, "/hello", 11};
  simple.set(http::field::origin, "http://elsewhere");
  // A plain GET outside /api/ gets no Access-Control-Allow-Origin header; Beast returns an empty
  // string for a missing field.
  EXPECT_EQ(client.send(simple)[http::field::access_control_allow_origin], "");
}

}  // namespace
