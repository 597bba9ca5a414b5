#pragma once
// The class routes under /api/classes: every signed-in teacher lists the classes they teach
// (administrators all of them); administrators create, update and delete classes.

#include "web/request.h"
#include "web/response.h"

namespace rosters {

// GET /api/classes: the classes with made-up ids where they have none, and who is asking.
web::Response list_classes(web::Request& request);

// POST /api/classes: creates the class of the body (administrators).
web::Response create_class(web::Request& request);

// PUT /api/classes/<class_name>: replaces that class by the body, keeping its name.
web::Response change_class(web::Request& request);

// DELETE /api/classes/<class_name>: removes that class; its students keep the class name.
web::Response remove_class(web::Request& request);

// DELETE /api/classes/batch-delete: removes each class of `classNames`, one save each, going on
// past failures.
web::Response remove_classes(web::Request& request);

}  // namespace rosters
