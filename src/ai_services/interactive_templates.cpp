// GET /api/interactive-templates: the shared collection the front end offers as starting points.

#include "accounts/session_identity.h"
#include "ai_services/route_handlers.h"
#include "data_manager/shared_data.h"

namespace ai_services {

web::Response list_interactive_templates(web::Request& request) {
  if (!accounts::get_current_teacher(request)) return web::json_message(false, "未登录", 401);
  const common::Json shared = data_manager::get_shared_data();
  common::Json templates = common::Json::array();
  if (shared.is_object() && shared.contains("interactiveTemplates")) {
    templates = shared["interactiveTemplates"];
  }
  return web::json_response({{"success", true}, {"templates", templates}});
}

}  // namespace ai_services
