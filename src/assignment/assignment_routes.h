#pragma once
// The assignment routes under /api/assignments; each works on the signed-in teacher's own list.

#include "web/request.h"
#include "web/response.h"

namespace assignment {

// GET /api/assignments: the teacher's assignments in stored order.
web::Response list_assignments_route(web::Request& request);

// GET /api/assignments/<assignment_id>: one assignment.
web::Response show_assignment(web::Request& request);

// POST /api/assignments: creates an assignment from the JSON object body.
web::Response create_assignment_route(web::Request& request);

// PUT /api/assignments/<assignment_id>: changes the fields the JSON object body holds.
web::Response change_assignment(web::Request& request);

// DELETE /api/assignments/<assignment_id>: removes the assignment.
web::Response remove_assignment(web::Request& request);

}  // namespace assignment
