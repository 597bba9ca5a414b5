#include "support/http_client.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "common/text.h"

namespace test_support {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

constexpr int kTimeoutSeconds = 60;

// Sets a 60-second receive limit and a 60-second send limit on the socket's OS handle; the results
// of setsockopt are not checked.
void set_socket_timeouts(asio::ip::tcp::socket& socket) {
  timeval timeout{};
  timeout.tv_sec = kTimeoutSeconds;
  setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
}

}  // namespace

// Compares names without regard to letter case by lower-casing both sides, and returns the first
// match in the order received. A missing header and a header sent with an empty value both give
// "", so use has_header to tell them apart.
std::string HttpResponse::header(const std::string& name) const {
  const std::string wanted = common::to_lower_ascii(name);
  for (const auto& [key, value] : headers) {
    if (common::to_lower_ascii(key) == wanted) return value;
  }
  return "";
}

bool HttpResponse::has_header(const std::string& name) const {
  const std::string wanted = common::to_lower_ascii(name);
  for (const auto& entry : headers) {
    if (common::to_lower_ascii(entry.first) == wanted) return true;
  }
  return false;
}

HttpClient::HttpClient(unsigned short port) : port_(port) {}

HttpResponse HttpClient::request(const std::string& method, const std::string& target,
                                 const std::string& body, const HeaderList& headers) {
  asio::io_context context;
  asio::ip::tcp::socket socket(context);
  // No error_code is passed, so a refused connection throws from asio instead of returning a
  // response.
  socket.connect({asio::ip::address_v4::loopback(), port_});
  set_socket_timeouts(socket);

  http::request<http::string_body> request;
  request.method_string(method);
  request.target(target);
  request.version(11);
  // Connection: close means the server ends the connection after its answer, so each call uses a
  // fresh socket and nothing is reused.
  request.set(http::field::host, "127.0.0.1:" + std::to_string(port_));
  request.set(http::field::connection, "close");
  // Cookie is sent only when the jar is on and holds at least one cookie, so an empty Cookie
  // header is never written.
  if (keep_cookies_ && !cookies_.empty()) request.set(http::field::cookie, cookie_header());
  // insert appends a field instead of replacing one, so a caller header named Host or Connection
  // is sent in addition to the ones set above.
  for (const auto& [name, value] : headers) request.insert(name, value);
  request.body() = body;
  // prepare_payload sets the body length for any non-empty body, and also for POST and PUT with an
  // empty body, which then carry Content-Length: 0. A body-less GET or HEAD gets no length header.
  if (!body.empty() || method == "POST" || method == "PUT") request.prepare_payload();
  http::write(socket, request);

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // Raises the body limit to 256 × 1024 × 1024 bytes (256 MiB) above Beast's default, so large
  // downloads are read whole instead of failing in the parser.
  parser.body_limit(256ull * 1024 * 1024);
  // A HEAD answer may announce a length but sends no body; skip makes the parser stop after the
  // header instead of waiting for bytes that never arrive.
  if (method == "HEAD") parser.skip(true);
  http::read(socket, buffer, parser);

  HttpResponse response;
  response.status = static_cast<int>(parser.get().result_int());
  for (const auto& field : parser.get()) {
    response.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  response.body = parser.get().body();
  // The shutdown result is ignored because the server may already have closed its side after
  // Connection: close.
  boost::system::error_code ignored;
  socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  // Answers received while the jar is off leave it unchanged.
  if (keep_cookies_) remember_cookies(response);
  return response;
}

HttpResponse HttpClient::get(const std::string& target, const HeaderList& headers) {
  return request("GET", target, "", headers);
}

HttpResponse HttpClient::head(const std::string& target, const HeaderList& headers) {
  return request("HEAD", target, "", headers);
}

HttpResponse HttpClient::post_json(const std::string& target, const std::string& json_text) {
  return request("POST", target, json_text, {{"Content-Type", "application/json"}});
}

// Only Set-Cookie headers count, with the name compared without regard to case. The pair is the
// text before the first ';', split at its first '='. The name is trimmed; the value is kept as
// sent. An empty value, or max-age=0 anywhere in the lower-cased header, erases the cookie;
// anything else adds or replaces it. Example: "sid=abc; Path=/" stores sid → abc, and a later
// "sid=; Path=/" erases it.
void HttpClient::remember_cookies(const HttpResponse& response) {
  for (const auto& [name, value] : response.headers) {
    if (common::to_lower_ascii(name) != "set-cookie") continue;
    const std::string pair = value.substr(0, value.find(';'));
    const auto equals = pair.find('=');
    // A pair with no '=' before the first ';' is skipped.
    if (equals == std::string::npos) continue;
    const std::string cookie_name = common::trim(pair.substr(0, equals));
    const std::string cookie_value = pair.substr(equals + 1);
    const std::string attributes = common::to_lower_ascii(value);
    if (cookie_value.empty() || attributes.find("max-age=0") != std::string::npos) {
      cookies_.erase(cookie_name);
    } else {
      cookies_[cookie_name] = cookie_value;
    }
  }
}

// Joins the pairs with "; " in the map's sorted-name order; for example {a: 1, b: 2} gives "a=1;
// b=2". An empty jar gives "".
std::string HttpClient::cookie_header() const {
  std::string header;
  for (const auto& [name, value] : cookies_) {
    if (!header.empty()) header += "; ";
    header += name + "=" + value;
  }
  return header;
}

}  // namespace test_support
