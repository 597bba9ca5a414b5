#pragma once
// The routes of this subsystem, added to the application's route map.

#include "web/router.h"

namespace sms_service {

void register_routes(web::Router& router);

}  // namespace sms_service
