#pragma once
// The route groups of this subsystem, one per resource file; routes.cpp adds them all.

#include "web/router.h"

namespace accounts {

// GET /api/captcha.
void register_captcha_routes(web::Router& router);
// POST /api/login/teacher.
void register_teacher_login_routes(web::Router& router);
// GET /api/current, POST /api/logout, GET /api/account/check-admin.
void register_session_routes(web::Router& router);
// GET and POST /api/account/profile, POST /api/account/password.
void register_profile_routes(web::Router& router);
// POST /api/account/sms/send-code, /verify-code and /reset-password.
void register_password_reset_routes(web::Router& router);
// POST /api/register/send-code and /api/register.
void register_registration_routes(web::Router& router);
// GET, POST /api/admin/teachers and PUT, DELETE /api/admin/teachers/<username>.
void register_teacher_admin_routes(web::Router& router);

#ifdef CLASSROOM_TEST_HOOKS
// POST /api/test-hooks/advance-clock?seconds=N (test builds only).
void register_test_hook_routes(web::Router& router);
#endif

}  // namespace accounts
