#pragma once
// The site a request works on: the current teacher, whether that teacher is an administrator,
// the `teacher` value the request carried (absent: own site; a name: that site; empty: root
// mode) and the resolution base that follows from them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/json_file.h"
#include "teacher_apis/site_paths.h"
#include "web/request.h"
#include "web/response.h"

namespace teacher_apis {

// The `teacher` value of a site route: nothing when absent, "" for root mode, else a name.
using TeacherValue = std::optional<std::string>;

TeacherValue teacher_from_query(const web::Request& request);
TeacherValue teacher_from_body(const common::Json& body);
TeacherValue teacher_from_form(web::Request& request);

struct SiteScope {
  std::string current_teacher;
  bool administrator = false;
  TeacherValue teacher;
  std::optional<ResolutionBase> base;  // nothing when the named site is not a folder name

  // The value is present and empty (root mode requested).
  bool names_root() const;
  // The value names a site other than the current teacher's.
  bool names_other_site() const;
  bool root_mode() const;
  // Site path resolution of a request path; nothing when invalid.
  std::optional<std::filesystem::path> resolve(std::string_view sub_path) const;
  // True when the path is the resolution base itself (the whole site, or the templates root).
  bool is_base(const std::filesystem::path& path) const;
  // The current teacher's own physical site folder, or nothing.
  std::optional<std::filesystem::path> own_site() const;
};

// The scope of the signed-in teacher, or nothing when no teacher is signed in. Reads the
// account store once for the administrator test.
std::optional<SiteScope> open_scope(const web::Request& request, TeacherValue teacher);

// 401 "未登录" when no teacher is signed in on this client; nothing otherwise.
std::optional<web::Response> require_sign_in(const web::Request& request);

// The wording of one route's access refusals.
struct RefusalTexts {
  const char* root;
  const char* other_site;
};

// The sign-in check (401 "未登录"), then the root refusal and the other-site refusal (403 with
// the route's texts) for a teacher who is not an administrator. Nothing when the route may go
// on, with `scope` filled.
std::optional<web::Response> check_site_access(const web::Request& request, TeacherValue teacher,
                                               const RefusalTexts& texts, SiteScope& scope);

}  // namespace teacher_apis
