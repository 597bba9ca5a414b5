#pragma once
// The answers shared by the roster routes: the sign-in and administrator checks, store results
// and unexpected errors.

#include <exception>
#include <optional>
#include <string>

#include "data_manager/roster_store.h"
#include "web/request.h"
#include "web/response.h"

namespace rosters {

// 401 "未登录" when no teacher is signed in on this client, or nothing.
std::optional<web::Response> refuse_unless_signed_in(const web::Request& request);

// 401 as above, then 403 with `forbidden_message` when the teacher is not an administrator;
// nothing when the request may change the roster.
std::optional<web::Response> refuse_unless_admin(const web::Request& request,
                                                 const std::string& forbidden_message);

// A store result as the envelope: status 200 (success or refusal), or 400 for a body refused
// for its JSON types.
web::Response answer_result(const data_manager::RosterResult& result);

// 500 "服务器错误: {e}" for an unexpected error of a changing route.
web::Response server_error(const std::exception& error);

// 500 with the bare error text, for the reading routes.
web::Response read_error(const std::exception& error);

}  // namespace rosters
