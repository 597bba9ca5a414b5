/*
 * Copies the console operator record once under its lock, then moves it into the answer's user
 * field.
 */
#include "app/gui_user_route.h"

#include "app/console_operator.h"

namespace app {

web::Response serve_gui_user(web::Request&) {
  common::Json record = console_operator();
  if (record.is_null()) return web::json_message(false, "GUI 未登录");
  common::Json answer = common::Json::object();
  answer["success"] = true;
  answer["user"] = std::move(record);
  return web::json_response(answer);
}

}  // namespace app
