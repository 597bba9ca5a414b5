// GET /api/teacher/search: files and folders of a site found by name.

#include "common/text.h"
#include "teacher_apis/name_search.h"
#include "teacher_apis/request_values.h"
#include "teacher_apis/route_handlers.h"
#include "teacher_apis/site_scope.h"

namespace teacher_apis {

namespace fs = std::filesystem;

web::Response search_files(web::Request& request) {
  return answer_guarded("", [&] {
    if (auto refusal = require_sign_in(request)) return *refusal;
    const std::string keyword = common::trim(request.query_value_or("keyword", ""));
    if (keyword.empty()) return web::json_message(false, "请输入搜索关键词", 400);
    SiteScope scope;
    if (auto refusal = check_site_access(request, teacher_from_query(request),
                                         {"无权搜索根目录", "无权搜索其他教师目录"}, scope)) {
      return *refusal;
    }
    std::optional<fs::path> folder;
    if (request.query_value_or("scope", "current") == "current") {
      folder = scope.resolve(request.query_value_or("path", ""));
      std::error_code error;
      if (!folder || !fs::is_directory(*folder, error)) {
        return web::json_message(false, "当前目录不存在", 404);
      }
    } else {
      // The whole site (or the templates root); a name that is no folder name finds nothing.
      folder = scope.resolve("");
    }
    Json results = folder ? search_names(scope.base->folder, *folder, keyword) : Json::array();
    return web::json_response({{"success", true}, {"results", results}});
  });
}

}  // namespace teacher_apis
