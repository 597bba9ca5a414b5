// POST /api/page-templates, PUT and DELETE /api/page-templates/<template_id>: administrators
// manage the page templates that teachers pick from in the AI page generator.

#include "accounts/session_identity.h"
#include "teacher_apis/page_template_store.h"
#include "teacher_apis/request_values.h"
#include "teacher_apis/route_handlers.h"

namespace teacher_apis {

namespace {

// 401 without a signed-in teacher, 403 with `refusal` for one who is not an administrator.
std::optional<web::Response> require_administrator(const web::Request& request,
                                                   const char* refusal) {
  if (!accounts::get_current_teacher(request)) return not_signed_in();
  if (!accounts::is_admin(request)) return web::json_message(false, refusal, 403);
  return std::nullopt;
}

// 400 naming the first template key whose value is not a text; nulls count as wrong too when
// `null_allowed` is false.
std::optional<web::Response> check_field_types(const Json& body, bool null_allowed) {
  for (std::string_view key : kPageTemplateKeys) {
    auto found = body.find(std::string(key));
    if (found == body.end() || found->is_string() || (null_allowed && found->is_null())) continue;
    return web::json_message(false, "字段 " + std::string(key) + " 类型错误", 400);
  }
  return std::nullopt;
}

bool is_missing_or_empty(const Json& body, const char* key) {
  auto found = body.find(key);
  return found == body.end() || found->is_null() ||
         (found->is_string() && found->get_ref<const std::string&>().empty());
}

// The body's template keys whose value is a text (a null counts as absent).
Json text_fields(const Json& body) {
  Json fields = Json::object();
  for (std::string_view key : kPageTemplateKeys) {
    auto found = body.find(std::string(key));
    if (found != body.end() && found->is_string()) fields[std::string(key)] = *found;
  }
  return fields;
}

web::Response template_answer(const char* message, const Json& record) {
  Json answer = Json::object();
  answer["success"] = true;
  answer["message"] = message;
  answer["template"] = record;
  return web::json_response(answer);
}

}  // namespace

web::Response add_page_template(web::Request& request) {
  return answer_guarded("服务器错误: ", [&] {
    if (auto refusal = require_administrator(request, "权限不足，仅管理员可创建模板")) {
      return *refusal;
    }
    const Json& body = object_body(request);
    for (const char* key : {"name", "content"}) {
      if (is_missing_or_empty(body, key)) {
        return web::json_message(false, std::string("缺少字段 ") + key, 400);
      }
    }
    if (auto refusal = check_field_types(body, true)) return *refusal;
    const std::string creator = accounts::get_current_teacher(request).value_or("");
    return template_answer("模板创建成功", create_page_template(text_fields(body), creator));
  });
}

web::Response edit_page_template(web::Request& request) {
  return answer_guarded("服务器错误: ", [&] {
    if (auto refusal = require_administrator(request, "权限不足")) return *refusal;
    const Json& body = object_body(request);
    if (auto refusal = check_field_types(body, false)) return *refusal;
    const std::optional<Json> updated =
        update_page_template(request.route_value("template_id"), text_fields(body));
    if (!updated) return web::json_message(false, "模板不存在", 404);
    return template_answer("模板更新成功", *updated);
  });
}

web::Response remove_page_template(web::Request& request) {
  return answer_guarded("服务器错误: ", [&] {
    if (auto refusal = require_administrator(request, "权限不足")) return *refusal;
    if (!delete_page_template(request.route_value("template_id"))) {
      return web::json_message(false, "模板不存在", 404);
    }
    return web::json_message(true, "模板删除成功");
  });
}

}  // namespace teacher_apis
