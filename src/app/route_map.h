#pragma once
// The whole route map of the web application, built in one place.

#include <memory>

#include "web/router.h"

namespace app {

// A router holding every route group of the system.
std::shared_ptr<web::Router> build_router();

}  // namespace app
