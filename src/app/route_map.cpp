#include "app/route_map.h"

#include "accounts/routes.h"
#include "ai_services/routes.h"
#include "app/file_routes.h"
#include "app/gui_user_route.h"
#include "assignment/routes.h"
#include "rosters/routes.h"
#include "sms_service/routes.h"
#include "student_apis/routes.h"
#include "submissions/routes.h"
#include "teacher_apis/routes.h"

#ifdef CLASSROOM_TEST_HOOKS
#include <algorithm>
#include <chrono>
#include <thread>

#include "data_manager/teacher_data_cache.h"
#endif

namespace app {

namespace {

#ifdef CLASSROOM_TEST_HOOKS
// GET /api/test-hooks/slow?ms=N: occupies a slow-pool worker for N milliseconds (at most a
// minute), standing in for the routes that wait on outside services.
web::Response serve_slow_test_hook(web::Request& request) {
  long long milliseconds = 0;
  try {
    milliseconds = std::stoll(request.query_value_or("ms", "0"));
  } catch (const std::exception&) {
    milliseconds = 0;
  }
  milliseconds = std::clamp(milliseconds, 0LL, 60000LL);
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return web::json_response({{"success", true}, {"slept_ms", milliseconds}});
}

// POST /api/test-hooks/teacher-data?username=U&marker=M: appends {"id": M} to the teacher's
// cached assignments without writing the disk, so tests can watch when the data is saved.
web::Response serve_teacher_data_test_hook(web::Request& request) {
  const std::string username = request.query_value_or("username", "");
  const std::string marker = request.query_value_or("marker", "test-hook");
  try {
    common::Json data = data_manager::get_teacher_data(username);
    data["assignments"].push_back({{"id", marker}});
    data_manager::update_teacher_data(username, std::move(data));
  } catch (const std::exception& error) {
    return web::json_message(false, error.what(), 400);
  }
  return web::json_message(true, "ok");
}
#endif

}  // namespace

std::shared_ptr<web::Router> build_router() {
  auto router = std::make_shared<web::Router>();
#ifdef CLASSROOM_TEST_HOOKS
  router->get("/api/test-hooks/slow", serve_slow_test_hook, web::Pool::slow);
  router->post("/api/test-hooks/teacher-data", serve_teacher_data_test_hook);
#endif
  register_file_routes(*router);
  router->get("/api/gui-user", serve_gui_user);
  accounts::register_routes(*router);
  sms_service::register_routes(*router);
  submissions::register_routes(*router);
  teacher_apis::register_routes(*router);
  student_apis::register_routes(*router);
  rosters::register_routes(*router);
  ai_services::register_routes(*router);
  assignment::register_routes(*router);
  return router;
}

}  // namespace app
