/*
 * Builds the answers shared by the roster routes. The two guards give a ready response when the
 * request must stop, or nothing to let the route go on. The other helpers map a store result or an
 * exception to a JSON message with its status.
 */
#include "rosters/roster_answers.h"

#include "accounts/session_identity.h"

namespace rosters {

std::optional<web::Response> refuse_unless_signed_in(const web::Request& request) {
  if (!accounts::get_current_teacher(request)) {
    return web::json_message(false, "未登录", 401);
  }
  return std::nullopt;
}

std::optional<web::Response> refuse_unless_admin(const web::Request& request,
                                                 const std::string& forbidden_message) {
  if (auto refusal = refuse_unless_signed_in(request)) {
    return refusal;
  }
  // Checked only after sign-in, so an anonymous request gets 401, never 403.
  if (!accounts::is_admin(request)) {
    return web::json_message(false, forbidden_message, 403);
  }
  return std::nullopt;
}

web::Response answer_result(const data_manager::RosterResult& result) {
  return web::json_message(result.ok, result.message, result.invalid_input ? 400 : 200);
}

web::Response server_error(const std::exception& error) {
  return web::json_message(false, std::string("服务器错误: ") + error.what(), 500);
}

web::Response read_error(const std::exception& error) {
  return web::json_message(false, error.what(), 500);
}

}  // namespace rosters
