#pragma once
// The school-student routes under /api/students: every signed-in teacher lists the students of
// the classes they teach (administrators all of them); administrators add and delete students.

#include "web/request.h"
#include "web/response.h"

namespace rosters {

// GET /api/students: the students, never with a password field.
web::Response list_students(web::Request& request);

// POST /api/students: adds the student of the body (administrators).
web::Response create_student(web::Request& request);

// POST /api/students/batch: adds or replaces each student of the JSON array body.
web::Response import_students(web::Request& request);

// DELETE /api/students/<student_id>: removes that student; the path's id is a text.
web::Response remove_student(web::Request& request);

}  // namespace rosters
