// GET /api/assignment-templates, /api/prompt-templates and /api/page-templates: the shared
// template collections as stored, to any signed-in teacher.

#include "teacher_apis/page_template_store.h"
#include "teacher_apis/request_values.h"
#include "teacher_apis/route_handlers.h"
#include "teacher_apis/site_scope.h"

namespace teacher_apis {

namespace {

web::Response collection_answer(web::Request& request, const char* key) {
  // Errors from reading the collection become 500 answers carrying the error's text.
  return answer_guarded("服务器错误: ", [&] {
    // Any signed-in teacher may read; no site scope or administrator check applies.
    if (auto refusal = require_sign_in(request)) return *refusal;
    Json answer = Json::object();
    answer["success"] = true;
    // The same key picks the shared collection and names the answer member, so each of the three
    // routes answers under its own collection's name.
    answer[key] = shared_collection(key);
    return web::json_response(answer);
  });
}

}  // namespace

web::Response list_assignment_templates(web::Request& request) {
  return collection_answer(request, "assignmentTemplates");
}

web::Response list_prompt_templates(web::Request& request) {
  return collection_answer(request, "promptTemplates");
}

web::Response list_page_templates(web::Request& request) {
  return collection_answer(request, "pageTemplates");
}

}  // namespace teacher_apis
