/*
 * Binds every private-student, login and browsing URL of this subsystem to its handler, one router
 * call per method and path; all checks, answers and errors belong to the handlers themselves.
 */
#include "student_apis/routes.h"

#include "student_apis/route_handlers.h"

namespace student_apis {

void register_routes(web::Router& router) {
  router.get("/api/teacher/private-students", list_private_students);
  router.post("/api/teacher/private-students", add_private_student);
  router.post("/api/teacher/private-students/batch", add_private_students);
  // The `<student_id>` pattern is bound only for PUT and DELETE, while batch, batch-delete and
  // reset-password below the same prefix are bound only for POST, so none of those words is ever
  // taken as a student id.
  router.put("/api/teacher/private-students/<student_id>", update_private_student);
  router.del("/api/teacher/private-students/<student_id>", delete_private_student);
  router.post("/api/teacher/private-students/batch-delete", delete_private_students);
  router.post("/api/teacher/private-students/reset-password", reset_private_student_passwords);
  router.post("/api/login/private-student", private_student_login);

  router.get("/api/public/folders", list_public_folders);
  router.get("/api/public/folder-content", public_folder_content);
  router.get("/api/teacher/shared-folders", list_shared_folders);
  router.get("/api/teacher/folder-content", teacher_folder_content);
  router.get("/api/teacher/activities", list_activities);
  router.get("/api/student/accessible-folders", list_student_folders);
  router.get("/api/student/folder-content", student_folder_content);
}

}  // namespace student_apis
