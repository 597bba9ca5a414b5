// POST /api/teacher/move and POST /api/teacher/copy: entries into one folder of the site.

#include "teacher_apis/entry_transfers.h"
#include "teacher_apis/request_values.h"
#include "teacher_apis/route_handlers.h"
#include "teacher_apis/site_scope.h"

namespace teacher_apis {

namespace fs = std::filesystem;

namespace {

enum class Transfer { move, copy };

// A failure record for one item. It goes into the results list, so one failed source never stops
// the others or changes the overall success flag.
Json failed_result(const std::string& requested, const std::string& message) {
  Json result = Json::object();
  result["path"] = requested;
  result["success"] = false;
  result["message"] = message;
  return result;
}

// Resolves one requested source through the scope and moves or copies it into the already checked
// destination folder. Gives {path, success, dest} with the name it landed under, or a failure
// record.
Json transfer_one(const SiteScope& scope, const std::string& requested, const fs::path& destination,
                  Transfer transfer) {
  const std::optional<fs::path> source = scope.resolve(requested);
  std::error_code error;
  const bool moving = transfer == Transfer::move;
  // Moving the whole site (or the templates root) is refused like a path that does not exist.
  if (!source || !fs::exists(fs::symlink_status(*source, error)) ||
      (moving && scope.is_base(*source))) {
    return failed_result(requested, "源路径不存在");
  }
  // Moving a folder into itself or into one of its own descendants is refused before anything on
  // disk changes.
  if (moving && lies_within(*source, destination)) {
    return failed_result(requested, "不能将父目录移动到子目录内");
  }
  try {
    const std::string name =
        moving ? move_into(*source, destination) : copy_into(*source, destination);
    Json result = Json::object();
    result["path"] = requested;
    result["success"] = true;
    result["dest"] = name;
    return result;
  } catch (const std::exception& failure) {
    // An error thrown by move_into or copy_into becomes this item's message and does not fail the
    // whole request.
    return failed_result(requested, failure.what());
  }
}

web::Response transfer_entries(web::Request& request, Transfer transfer) {
  return answer_guarded("服务器错误: ", [&] {
    if (auto refusal = require_sign_in(request)) return *refusal;
    const Json& body = object_body(request);
    const Json sources = list_member(body, "sourcePaths");
    const std::string destination_path = text_member_or(body, "destPath", "");
    // A sourcePaths that is not an array reads as empty through list_member, so it is refused here
    // too.
    if (sources.empty() || destination_path.empty()) {
      return web::json_message(false, "缺少参数", 400);
    }
    SiteScope scope;
    if (auto refusal = check_site_access(request, teacher_from_body(body),
                                         {"无权操作根目录", "无权操作其他教师目录"}, scope)) {
      return *refusal;
    }
    const std::optional<fs::path> destination = scope.resolve(destination_path);
    std::error_code error;
    if (!destination || !fs::is_directory(*destination, error)) {
      return web::json_message(false, "目标目录不存在", 404);
    }
    Json results = Json::array();
    // Items that are not text are turned into their JSON text by item_text, so 5 is resolved as
    // "5".
    for (const Json& item : sources) {
      results.push_back(transfer_one(scope, item_text(item), *destination, transfer));
    }
    // success is true whenever the destination exists; each item's outcome is only in its own
    // success flag.
    return web::json_response({{"success", true}, {"results", results}});
  });
}

}  // namespace

web::Response move_entries(web::Request& request) {
  return transfer_entries(request, Transfer::move);
}

web::Response copy_entries(web::Request& request) {
  return transfer_entries(request, Transfer::copy);
}

}  // namespace teacher_apis
