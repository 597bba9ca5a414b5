// GET /api/public/tasks and POST /api/login/guest: the public task list for anyone.

#include "teacher_apis/folder_lists.h"
#include "teacher_apis/request_values.h"
#include "teacher_apis/route_handlers.h"

namespace teacher_apis {

namespace {

web::Response public_tasks_answer() {
  return answer_guarded("", [] {
    return web::json_response({{"success", true}, {"tasks", public_task_list()}});
  });
}

}  // namespace

web::Response list_public_tasks(web::Request&) { return public_tasks_answer(); }

web::Response guest_login(web::Request&) { return public_tasks_answer(); }

}  // namespace teacher_apis
