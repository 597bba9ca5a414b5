/*
 * Builds the shared JSON failures: a 500 carrying the exception text and a 401 when nobody is
 * signed in.
 */
#include "submissions/route_answers.h"

#include <string>

namespace submissions {

web::Response server_error_answer(const std::exception& error) {
  return web::json_message(false, std::string("服务器错误: ") + error.what(), 500);
}

web::Response not_signed_in_answer() { return web::json_message(false, "未登录", 401); }

}  // namespace submissions
