#pragma once
// The routes of this subsystem, added to the application's route map.

#include "web/router.h"

namespace accounts {

void register_routes(web::Router& router);

}  // namespace accounts
