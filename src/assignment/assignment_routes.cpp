/*
 * HTTP handlers for assignments. Each handler first resolves the signed-in teacher and answers 401
 * without one, then calls the store and turns its AssignmentResult into a status and a JSON
 * envelope. Any std::exception thrown inside the try becomes a 500 carrying its message. Create
 * and update also require a JSON object body before the store is reached.
 */
#include "assignment/assignment_routes.h"

#include <optional>
#include <string>

#include "accounts/session_identity.h"
#include "assignment/assignment_store.h"

namespace assignment {
namespace {

web::Response not_signed_in() { return web::json_message(false, "未登录", 401); }

web::Response server_error(const std::exception& error) {
  return web::json_message(false, std::string("服务器错误: ") + error.what(), 500);
}

// The JSON object body. A body that is not JSON at all gets the framework's bare 400; JSON of
// another type a clear 400 in the envelope.
const Json* object_body(web::Request& request, std::optional<web::Response>& refusal) {
  const Json* body = request.json_or_null();
  if (body == nullptr) {
    refusal = web::bare_response(400);
  } else if (!body->is_object()) {
    refusal = web::json_message(false, "请求数据必须是JSON对象", 400);
    body = nullptr;
  }
  return body;
}

int status_of(Outcome outcome) {
  switch (outcome) {
    case Outcome::done:
      return 200;
    case Outcome::bad_request:
      return 400;
    case Outcome::not_found:
      return 404;
  }
  // Reached only for an Outcome value outside the three cases.
  return 500;
}

web::Response answer(const AssignmentResult& result) {
  if (result.outcome != Outcome::done) {
    return web::json_message(false, result.message, status_of(result.outcome));
  }
  Json value = Json::object();
  value["success"] = true;
  value["message"] = result.message;
  // A delete has a null assignment, so its reply carries only success and message.
  if (!result.assignment.is_null()) {
    value["assignment"] = result.assignment;
  }
  return web::json_response(value);
}

}  // namespace

web::Response list_assignments_route(web::Request& request) {
  // The sign-in check sits outside the try, so an exception from it is not turned into a 500.
  const auto teacher = accounts::get_current_teacher(request);
  if (!teacher) return not_signed_in();
  try {
    Json value = Json::object();
    value["success"] = true;
    value["assignments"] = list_assignments(*teacher);
    return web::json_response(value);
  } catch (const std::exception& error) {
    return server_error(error);
  }
}

web::Response show_assignment(web::Request& request) {
  const auto teacher = accounts::get_current_teacher(request);
  if (!teacher) return not_signed_in();
  try {
    // The route's id is looked up as text, so a record stored with a numeric id never matches.
    auto record = find_assignment(*teacher, request.route_value("assignment_id"));
    if (!record) {
      return web::json_message(false, "作业不存在", 404);
    }
    Json value = Json::object();
    value["success"] = true;
    // The record is already a copy, so moving it into the reply is enough.
    value["assignment"] = std::move(*record);
    return web::json_response(value);
  } catch (const std::exception& error) {
    return server_error(error);
  }
}

web::Response create_assignment_route(web::Request& request) {
  const auto teacher = accounts::get_current_teacher(request);
  if (!teacher) return not_signed_in();
  try {
    std::optional<web::Response> refusal;
    const Json* body = object_body(request, refusal);
    // A missing sign-in is reported before a bad body.
    if (body == nullptr) return *refusal;
    return answer(create_assignment(*teacher, *body));
  } catch (const std::exception& error) {
    return server_error(error);
  }
}

web::Response change_assignment(web::Request& request) {
  const auto teacher = accounts::get_current_teacher(request);
  if (!teacher) return not_signed_in();
  try {
    std::optional<web::Response> refusal;
    const Json* body = object_body(request, refusal);
    if (body == nullptr) return *refusal;
    return answer(update_assignment(*teacher, request.route_value("assignment_id"), *body));
  } catch (const std::exception& error) {
    return server_error(error);
  }
}

web::Response remove_assignment(web::Request& request) {
  const auto teacher = accounts::get_current_teacher(request);
  if (!teacher) return not_signed_in();
  try {
    // Delete reads no body; only the route's id is used.
    return answer(delete_assignment(*teacher, request.route_value("assignment_id")));
  } catch (const std::exception& error) {
    return server_error(error);
  }
}

}  // namespace assignment
