/*
 * Adds every route group of the accounts subsystem to one router in a fixed order, including the
 * test-hook group only when CLASSROOM_TEST_HOOKS is defined.
 */
#include "accounts/routes.h"

#include "accounts/route_groups.h"

namespace accounts {

void register_routes(web::Router& router) {
  register_captcha_routes(router);
  register_teacher_login_routes(router);
  register_session_routes(router);
  register_profile_routes(router);
  register_password_reset_routes(router);
  register_registration_routes(router);
  register_teacher_admin_routes(router);
#ifdef CLASSROOM_TEST_HOOKS
  register_test_hook_routes(router);
#endif
}

}  // namespace accounts
