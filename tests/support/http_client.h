#pragma once
// A synchronous HTTP/1.1 client for API tests, always on 127.0.0.1. The request target is sent
// exactly as given, so hostile paths reach the server as typed.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
  int status = 0;
  HeaderList headers;  // names as received
  std::string body;

  // The first header of that name (any letter case), or empty.
  std::string header(const std::string& name) const;
  bool has_header(const std::string& name) const;
};

class HttpClient {
 public:
  explicit HttpClient(unsigned short port);

  // Sends one request on a fresh connection and reads the whole answer. The cookie jar's
  // cookies go along and Set-Cookie answers fill it, when the jar is kept.
  HttpResponse request(const std::string& method, const std::string& target,
                       const std::string& body = "", const HeaderList& headers = {});

  HttpResponse get(const std::string& target, const HeaderList& headers = {});
  HttpResponse head(const std::string& target, const HeaderList& headers = {});
  // POST with a JSON text body (Content-Type: application/json).
  HttpResponse post_json(const std::string& target, const std::string& json_text);

  void keep_cookies(bool keep) { keep_cookies_ = keep; }
  const std::map<std::string, std::string>& cookies() const { return cookies_; }

 private:
  void remember_cookies(const HttpResponse& response);
  std::string cookie_header() const;

  unsigned short port_;
  bool keep_cookies_ = false;
  std::map<std::string, std::string> cookies_;
};

}  // namespace test_support
