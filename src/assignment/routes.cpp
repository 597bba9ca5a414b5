/*
 * Maps the assignment collection path to list and create, and the item path with its id to show,
 * change and remove.
 */
#include "assignment/routes.h"

#include "assignment/assignment_routes.h"

namespace assignment {

void register_routes(web::Router& router) {
  router.get("/api/assignments", list_assignments_route);
  router.post("/api/assignments", create_assignment_route);
  router.get("/api/assignments/<assignment_id>", show_assignment);
  router.put("/api/assignments/<assignment_id>", change_assignment);
  router.del("/api/assignments/<assignment_id>", remove_assignment);
}

}  // namespace assignment
