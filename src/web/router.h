#pragma once
// Routes: method + pattern -> handler. Patterns are segments of fixed text, "<name>" (one
// segment), "<path:name>" (the rest, one or more segments) or mixes such as "teacher_<name>".
// Fixed text wins over a variable, a variable over a path; the first rule that matches the
// whole path and allows the method wins; a path matched by rules that refuse the method is 405.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "web/request.h"
#include "web/response.h"

namespace web {

using Handler = std::function<Response(Request&)>;

// Which threads run the handler: routes that wait minutes on outside services run on the slow
// pool so that page loads and submissions never queue behind them; `io` runs the handler on
// the connection's own I/O thread, for routes that only open a file and must stay that short.
enum class Pool { fast, slow, io };

struct RouteMatch {
  const Handler* handler = nullptr;  // null: no rule allows the method
  Pool pool = Pool::fast;
  std::map<std::string, std::string> values;
  bool path_matched = false;              // some rule matched the path
  std::set<std::string> allowed_methods;  // of the rules that matched the path
};

class Router {
 public:
  Router();
  ~Router();
  Router(const Router&) = delete;
  Router& operator=(const Router&) = delete;
  Router(Router&&) noexcept;
  Router& operator=(Router&&) noexcept;

  // `methods` such as {"GET"} or {"POST", "PUT"}. GET rules also answer HEAD.
  void add(std::vector<std::string> methods, const std::string& pattern, Handler handler,
           Pool pool = Pool::fast);
  void get(const std::string& pattern, Handler handler, Pool pool = Pool::fast);
  void post(const std::string& pattern, Handler handler, Pool pool = Pool::fast);
  void put(const std::string& pattern, Handler handler, Pool pool = Pool::fast);
  void del(const std::string& pattern, Handler handler, Pool pool = Pool::fast);

  // Matches a decoded path ("/a/b") for a method (HEAD falls back to GET rules).
  RouteMatch match(const std::string& method, const std::string& path) const;

 private:
  struct Rule;
  std::vector<std::unique_ptr<Rule>> rules_;  // kept sorted by specificity
};

}  // namespace web
