#ifdef CLASSROOM_TEST_HOOKS

#include <string>

#include "accounts/account_clock.h"
#include "accounts/route_groups.h"

namespace accounts {

namespace {

// Lets black-box tests pass captcha and code lifetimes and the sign-in block without waiting.
web::Response advance_clock(web::Request& request) {
  double seconds = 0;
  try {
    seconds = std::stod(request.query_value_or("seconds", "0"));
  } catch (const std::exception&) {
    return web::json_message(false, "seconds 必须是数字", 400);
  }
  advance_clock_for_tests(seconds);
  return web::json_message(true, "ok");
}

}  // namespace

void register_test_hook_routes(web::Router& router) {
  router.post("/api/test-hooks/advance-clock", advance_clock);
}

}  // namespace accounts

#endif
