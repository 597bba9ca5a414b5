#include "app/file_routes.h"

#include <filesystem>

#include "app/assignment_files.h"
#include "app/protected_paths.h"
#include "app/template_attachments.h"
#include "common/folders.h"
#include "web/file_responder.h"

namespace app {

namespace fs = std::filesystem;

namespace {

web::Response access_denied() { return web::json_message(false, "访问被拒绝", 403); }

std::string requested_path(const web::Request& request) { return request.route_value("filename"); }

fs::path statics_folder() { return common::resource_path("statics"); }

// A file sent from a folder below the base folder; NUL characters never reach the disk.
web::Response send_below_base(const web::Request& request, const char* folder,
                              const std::string& path) {
  if (holds_nul(path)) return web::bare_response(404);
  return web::send_from_directory(request, common::base_folder() / folder, path);
}

}  // namespace

web::Response serve_login_page(web::Request& request) {
  return web::send_from_directory(request, statics_folder(), "login.html");
}

web::Response serve_front_end_file(web::Request& request) {
  const std::string path = requested_path(request);
  if (is_hidden_front_end_path(path)) return access_denied();
  if (path.find('.') == std::string::npos) return access_denied();
  if (!has_served_front_end_extension(path)) return access_denied();
  const auto normalised = web::normalise_relative_path(path);
  if (holds_nul(path) || !normalised) return web::json_message(false, "文件不存在", 404);
  web::Response response = web::send_from_directory(request, statics_folder(), path);
  // Only a name that does not exist at all gets the JSON answer; asking after the fact keeps
  // the check off the path of every file that is found.
  std::error_code error;
  if (response.status == 404 && !fs::exists(statics_folder() / *normalised, error)) {
    return web::json_message(false, "文件不存在", 404);
  }
  return response;
}

web::Response serve_site_file(web::Request& request) {
  const std::string path = requested_path(request);
  if (has_hidden_component(path)) return access_denied();
  if (is_private_students_file(path)) return access_denied();
  return send_below_base(request, "templates", path);
}

web::Response serve_upload(web::Request& request) {
  return send_below_base(request, "uploads", requested_path(request));
}

web::Response serve_data_file(web::Request& request) {
  const std::string path = requested_path(request);
  if (is_account_store_file(path) || is_ai_config_file(path)) return access_denied();
  return send_below_base(request, "data", path);
}

void register_file_routes(web::Router& router) {
  // Page loads are the bulk of a lesson's requests: answered on the I/O threads.
  router.get("/", serve_login_page, web::Pool::io);
  router.get("/<path:filename>", serve_front_end_file, web::Pool::io);
  router.get("/templates/<path:filename>", serve_site_file, web::Pool::io);
  router.get("/uploads/<path:filename>", serve_upload, web::Pool::io);
  router.get("/data/<path:filename>", serve_data_file, web::Pool::io);
  register_template_attachment_route(router);
  register_teacher_file_routes(router);
}

}  // namespace app
