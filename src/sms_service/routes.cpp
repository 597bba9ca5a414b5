/*
 * Registers no SMS routes; the router is left unchanged.
 */
#include "sms_service/routes.h"

namespace sms_service {

void register_routes(web::Router&) {}

}  // namespace sms_service
