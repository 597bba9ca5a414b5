#pragma once
// Serving the web application: the HTTP server on every IPv4 interface with its fixed pool sizes,
// stopped cleanly by SIGINT or SIGTERM.

#include <memory>
#include <string>

#include "web/router.h"

namespace app {

// The session signing key: SECRET_KEY, or a fresh random key drawn at each start.
std::string session_secret_key();

// Logs the start line and serves the router on 0.0.0.0:`port` with 16 workers and at most 1000
// connections until a stop signal arrives. Gives 0 after a clean stop, 1 when the port cannot be
// bound (the error is logged).
int run_server(unsigned short port, std::shared_ptr<const web::Router> router);

}  // namespace app
