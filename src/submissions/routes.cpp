/*
 * Binds each route of this subsystem to its handler on the router; the angle-bracket segments
 * capture the task name, the user key or both for the handler.
 */
#include "submissions/routes.h"

#include "submissions/access_key_routes.h"
#include "submissions/submission_deletion_route.h"
#include "submissions/submission_listing_route.h"
#include "submissions/submit_route.h"
#include "submissions/teacher_task_routes.h"

namespace submissions {

void register_routes(web::Router& router) {
  router.post("/api/submit", submit);
  router.get("/api/submissions", list_submissions);
  router.post("/api/submissions/delete", delete_submissions);
  router.get("/api/teacher/tasks", list_teacher_tasks);
  router.del("/api/teacher/tasks/<task_name>", delete_teacher_task);
  // These two data routes differ only in their final segment, "all" against "alldata", and go to
  // different handlers.
  router.get("/api/data/<user_key>/<task_name>/all", all_task_data);
  router.get("/api/data/<user_key>/<task_name>/alldata", all_task_data_text);
  router.get("/api/deepseek-info", deepseek_info);
}

}  // namespace submissions
