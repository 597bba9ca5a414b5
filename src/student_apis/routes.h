#pragma once
// The routes of this subsystem, added to the application's route map.

#include "web/router.h"

namespace student_apis {

void register_routes(web::Router& router);

}  // namespace student_apis
