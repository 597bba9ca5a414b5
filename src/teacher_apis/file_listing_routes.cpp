// GET /api/teacher/files and GET /api/teacher/files/download: the file manager's view of a
// folder and the download of one file.

#include "accounts/session_identity.h"
#include "teacher_apis/listing_entries.h"
#include "teacher_apis/request_values.h"
#include "teacher_apis/route_handlers.h"
#include "teacher_apis/site_scope.h"
#include "web/file_responder.h"

namespace teacher_apis {

namespace fs = std::filesystem;

namespace {

// Answers a path that names a file rather than a folder. Size and time come from describe_entry,
// which gives default facts when the entry cannot be examined.
web::Response describe_file(const fs::path& base, const fs::path& file,
                            const std::string& requested_path) {
  const EntryFacts facts = describe_entry(base, file);
  Json answer = Json::object();
  answer["success"] = true;
  answer["type"] = "file";
  answer["name"] = file.filename().string();
  answer["size"] = facts.size;
  answer["modified"] = facts.modified;
  answer["path"] = requested_path;
  return web::json_response(answer);
}

}  // namespace

web::Response list_files(web::Request& request) {
  return answer_guarded("服务器错误: ", [&] {
    SiteScope scope;
    if (auto refusal = check_site_access(request, teacher_from_query(request),
                                         {"无权访问根目录", "无权访问其他教师目录"}, scope)) {
      return *refusal;
    }
    const std::string requested_path = request.query_value_or("path", "");
    const std::optional<fs::path> folder = scope.resolve(requested_path);
    if (!folder) return web::json_message(false, "无效的路径", 400);
    std::error_code error;
    // A missing folder is created along with its parents, so listing a path that does not exist
    // yet gives an empty list.
    if (!fs::exists(*folder, error)) fs::create_directories(*folder);
    if (!fs::is_directory(*folder))
      return describe_file(scope.base->folder, *folder, requested_path);
    ListingRules rules;
    // Names beginning with "." are hidden only in root mode.
    rules.hide_dot_names = scope.root_mode();
    // The keys of each folder's metadata are copied into that folder's item.
    rules.merge_metadata = true;
    Json answer = Json::object();
    answer["success"] = true;
    answer["items"] = list_folder(scope.base->folder, *folder, requested_path, rules);
    answer["currentPath"] = requested_path;
    return web::json_response(answer);
  });
}

web::Response download_file(web::Request& request) {
  return answer_guarded("服务器错误: ", [&] {
    std::optional<SiteScope> scope = open_scope(request, teacher_from_query(request));
    if (!scope) return not_signed_in();
    const bool other_site = scope->names_root() || scope->names_other_site();
    // The root and other teachers' sites can be downloaded only by an administrator. Everyone else
    // gets 403.
    if (other_site && !scope->administrator) {
      return web::json_message(false, "无权访问其他教师目录", 403);
    }
    const std::optional<fs::path> file = scope->resolve(request.query_value_or("path", ""));
    std::error_code error;
    // is_regular_file follows links, and a folder, a missing file or an unresolvable path all
    // answer 404.
    if (!file || !fs::is_regular_file(*file, error)) {
      return web::json_message(false, "文件不存在", 404);
    }
    web::SendOptions options;
    options.disposition = web::attachment_disposition(file->filename().string());
    return web::send_file(request, *file, options);
  });
}

}  // namespace teacher_apis
