#pragma once
// The routes of this subsystem, added to the application's route map.

#include "web/router.h"

namespace ai_services {

void register_routes(web::Router& router);

}  // namespace ai_services
