#pragma once
// The handlers of the private-student routes and of the browsing routes, one group per resource
// file.

#include "web/request.h"
#include "web/response.h"

namespace student_apis {

// GET /api/teacher/private-students: the current teacher's private students, without passwords.
web::Response list_private_students(web::Request& request);
// POST /api/teacher/private-students: adds one student.
web::Response add_private_student(web::Request& request);
// POST /api/teacher/private-students/batch: adds a list of students, reporting each refusal.
web::Response add_private_students(web::Request& request);
// PUT /api/teacher/private-students/<student_id>: changes name, password or class.
web::Response update_private_student(web::Request& request);
// DELETE /api/teacher/private-students/<student_id>: removes one student.
web::Response delete_private_student(web::Request& request);
// POST /api/teacher/private-students/batch-delete: removes the students of `studentIds`.
web::Response delete_private_students(web::Request& request);
// POST /api/teacher/private-students/reset-password: sets one password on chosen students.
web::Response reset_private_student_passwords(web::Request& request);

// POST /api/login/private-student: signs a private student in on this client.
web::Response private_student_login(web::Request& request);

// GET /api/public/folders: folders open to everybody, with inheritance.
web::Response list_public_folders(web::Request& request);
// GET /api/public/folder-content: the entries of a public folder.
web::Response public_folder_content(web::Request& request);

// GET /api/teacher/shared-folders: folders other teachers share with colleagues.
web::Response list_shared_folders(web::Request& request);
// GET /api/teacher/folder-content: the entries of an own folder or of a shared one.
web::Response teacher_folder_content(web::Request& request);
// GET /api/teacher/activities: the names of the current teacher's task folders.
web::Response list_activities(web::Request& request);

// GET /api/student/accessible-folders: the task folders the student's teacher opened.
web::Response list_student_folders(web::Request& request);
// GET /api/student/folder-content: the entries of such a folder or of a folder below it.
web::Response student_folder_content(web::Request& request);

}  // namespace student_apis
