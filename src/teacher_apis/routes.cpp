/*
 * Binds each teacher site route to its handler on the given router, pairing one URL pattern and
 * one HTTP method with one function from route_handlers.h. Some patterns are registered more than
 * once under different methods: the task metadata path for GET and PUT, the files path for GET and
 * DELETE, and the page templates path for GET and POST. Each method therefore reaches its own
 * handler. The <path:task_path> and <template_id> segments become route values that the handlers
 * read.
 */
#include "teacher_apis/routes.h"

#include "teacher_apis/route_handlers.h"

namespace teacher_apis {

void register_routes(web::Router& router) {
  router.get("/api/teacher/tasks/<path:task_path>", get_task_metadata);
  router.put("/api/teacher/tasks/<path:task_path>", update_task_metadata);
  router.get("/api/public/tasks", list_public_tasks);
  router.post("/api/login/guest", guest_login);

  router.get("/api/teacher/files", list_files);
  router.del("/api/teacher/files", delete_entry);
  router.get("/api/teacher/files/download", download_file);
  router.post("/api/teacher/files/batch-delete", batch_delete);
  router.post("/api/teacher/upload", upload_files);
  router.post("/api/teacher/folder", create_folder);
  router.post("/api/teacher/rename", rename_entry);
  router.post("/api/teacher/move", move_entries);
  router.post("/api/teacher/copy", copy_entries);

  router.post("/api/teacher/download-zip", download_zip);
  router.post("/api/teacher/extract", extract_zip);
  router.get("/api/teacher/search", search_files);

  router.get("/api/assignment-templates", list_assignment_templates);
  router.get("/api/prompt-templates", list_prompt_templates);
  router.get("/api/page-templates", list_page_templates);
  router.post("/api/page-templates", add_page_template);
  router.put("/api/page-templates/<template_id>", edit_page_template);
  router.del("/api/page-templates/<template_id>", remove_page_template);
  router.post("/api/teacher/update-activity-id", update_activity_id);
  router.post("/api/teacher/copy-page-adapt", copy_page_adapt);
}

}  // namespace teacher_apis
