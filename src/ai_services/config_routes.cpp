// The configuration routes: read (masked), save (administrators) and the site set-up flags.

#include <exception>

#include "accounts/session_identity.h"
#include "ai_services/ai_config.h"
#include "ai_services/request_values.h"
#include "ai_services/route_handlers.h"

namespace ai_services {

namespace {

// Every route in this file reports any exception as status 500 with error_text of the caught
// exception.
web::Response failure_answer(const std::exception_ptr& error) {
  return web::json_message(false, error_text(error), 500);
}

}  // namespace

web::Response read_ai_config(web::Request&) {
  try {
    return web::json_response({{"success", true}, {"config", masked_ai_config()}});
  } catch (...) {
    return failure_answer(std::current_exception());
  }
}

web::Response save_ai_config_route(web::Request& request) {
  // The admin check comes before the body is read, so a non-admin gets 403 whatever was posted.
  if (!accounts::is_admin(request)) return web::json_message(false, "权限不足", 403);
  try {
    const Json& body = request.json();
    if (body.is_null()) {
      // A JSON null body forgets the record and deletes the file, so the next read falls back to
      // the defaults.
      save_ai_config(nullptr);
    } else if (body.is_object()) {
      // A read-back configuration carries masked keys: those keep the stored keys.
      update_ai_config([&](Json& record) {
        // The posted object replaces the whole record; sections missing from the body are dropped,
        // not merged.
        record = keep_stored_keys(body, record);
        return true;
      });
    } else {
      return web::json_message(false, "配置必须是JSON对象", 400);
    }
    return web::json_message(true, "配置已保存");
  } catch (...) {
    return failure_answer(std::current_exception());
  }
}

web::Response read_site_setup(web::Request&) {
  try {
    const Json record = get_ai_config();
    Json site_setup = Json::object();
    // A missing site_setup is answered with an empty object rather than an error.
    if (record.is_object() && record.contains("site_setup")) site_setup = record["site_setup"];
    return web::json_response({{"success", true}, {"site_setup", site_setup}});
  } catch (...) {
    return failure_answer(std::current_exception());
  }
}

}  // namespace ai_services
