#pragma once
// The routes that hand out files: the front end, the published sites, uploads, data files,
// temporary question images, assignment files and template attachments.

#include "web/request.h"
#include "web/response.h"
#include "web/router.h"

namespace app {

// Registers every file route on the router.
void register_file_routes(web::Router& router);

// GET /: the sign-in page of the front end.
web::Response serve_login_page(web::Request& request);

// GET /<path:filename>: a front-end file from statics/, limited to the served extensions;
// 403 "访问被拒绝" for hidden or refused paths, 404 "文件不存在" when missing.
web::Response serve_front_end_file(web::Request& request);

// GET /templates/<path:filename>: a published site file; hidden components and the sites'
// private students files answer 403 "访问被拒绝".
web::Response serve_site_file(web::Request& request);

// GET /uploads/<path:filename>: an uploaded file.
web::Response serve_upload(web::Request& request);

// GET /data/<path:filename>: a data file; the account store's files answer 403 "访问被拒绝".
web::Response serve_data_file(web::Request& request);

}  // namespace app
