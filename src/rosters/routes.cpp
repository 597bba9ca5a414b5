#include "rosters/routes.h"

#include "rosters/class_routes.h"
#include "rosters/student_routes.h"

namespace rosters {

void register_routes(web::Router& router) {
  router.get("/api/classes", list_classes);
  router.post("/api/classes", create_class);
  router.put("/api/classes/<class_name>", change_class);
  router.del("/api/classes/<class_name>", remove_class);
  // A fixed segment outranks the class-name variable, so this path never names a class.
  router.del("/api/classes/batch-delete", remove_classes);
  router.get("/api/students", list_students);
  router.post("/api/students", create_student);
  router.post("/api/students/batch", import_students);
  router.del("/api/students/<student_id>", remove_student);
}

}  // namespace rosters
