#pragma once
// Who is making a request: the teacher and the private student signed in on the requesting
// client's session, and the administrator test. Every subsystem asks these functions.

#include <optional>
#include <string>

#include "common/json_file.h"
#include "web/request.h"
#include "web/response.h"

namespace accounts {

using Json = common::Json;

// The user name signed in on this client (`current_teacher`), or nothing.
std::optional<std::string> get_current_teacher(const web::Request& request);

// The sign-in snapshot (`teacher_info`: username, name, subject, role), or nothing.
std::optional<Json> get_current_user_info(const web::Request& request);

// Records a teacher sign-in on this client, replacing any earlier teacher keys.
void set_current_user(web::Request& request, const std::string& username, const Json& info);

// True when a teacher is signed in and that teacher's record, read afresh from the account
// store, has role "admin". A role change takes effect on the next request.
bool is_admin(const web::Request& request);

// The private student signed in on this client (`current_student`), or nothing.
std::optional<Json> get_current_student(const web::Request& request);
void set_current_student(web::Request& request, const Json& student);

// Removes the teacher keys and the student key from this client's session.
void clear_identity(web::Request& request);

// Runs before every request: loads the signed-in teacher's data into the cache. Never answers.
std::optional<web::Response> before_request(web::Request& request);

}  // namespace accounts
