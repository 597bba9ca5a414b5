/*
 * Builds the SiteScope that a site route works in from the signed-in teacher, the administrator
 * test and the teacher value read from the query, the JSON body or the form. check_site_access is
 * the usual entry: it opens the scope, applies the refusals, and fills the caller's scope only
 * when the route may continue. The scope's base may still be empty, in which case resolve gives
 * nothing.
 */
#include "teacher_apis/site_scope.h"

#include "accounts/session_identity.h"
#include "teacher_apis/request_values.h"

namespace teacher_apis {

TeacherValue teacher_from_query(const web::Request& request) {
  return request.query_value("teacher");
}

TeacherValue teacher_from_body(const common::Json& body) { return text_member(body, "teacher"); }

TeacherValue teacher_from_form(web::Request& request) { return request.form_value("teacher"); }

bool SiteScope::names_root() const { return teacher.has_value() && teacher->empty(); }

bool SiteScope::names_other_site() const {
  return teacher.has_value() && !teacher->empty() && *teacher != current_teacher;
}

bool SiteScope::root_mode() const { return base.has_value() && base->root_mode; }

std::optional<std::filesystem::path> SiteScope::resolve(std::string_view sub_path) const {
  if (!base) return std::nullopt;
  return resolve_below(base->folder, sub_path);
}

bool SiteScope::is_base(const std::filesystem::path& path) const {
  // Containment in both directions means the same components, so the path equals the base.
  return base.has_value() && lies_within(path, base->folder) && lies_within(base->folder, path);
}

std::optional<std::filesystem::path> SiteScope::own_site() const {
  return site_folder(current_teacher);
}

std::optional<SiteScope> open_scope(const web::Request& request, TeacherValue teacher) {
  std::optional<std::string> current = accounts::get_current_teacher(request);
  if (!current) return std::nullopt;
  SiteScope scope;
  scope.current_teacher = *current;
  scope.administrator = accounts::is_admin(request);
  scope.teacher = std::move(teacher);
  // A failed base does not stop the scope from being returned; routes see the failure through
  // resolve.
  scope.base = resolution_base(scope.current_teacher, scope.administrator, scope.teacher);
  return scope;
}

std::optional<web::Response> require_sign_in(const web::Request& request) {
  if (!accounts::get_current_teacher(request)) return not_signed_in();
  return std::nullopt;
}

std::optional<web::Response> check_site_access(const web::Request& request, TeacherValue teacher,
                                               const RefusalTexts& texts, SiteScope& scope) {
  std::optional<SiteScope> opened = open_scope(request, std::move(teacher));
  if (!opened) return not_signed_in();
  // Administrators skip both refusals; the root check runs first and gets its own wording.
  if (!opened->administrator && opened->names_root()) {
    return web::json_message(false, texts.root, 403);
  }
  if (!opened->administrator && opened->names_other_site()) {
    return web::json_message(false, texts.other_site, 403);
  }
  scope = std::move(*opened);
  return std::nullopt;
}

}  // namespace teacher_apis
