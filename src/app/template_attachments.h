#pragma once
// Attachments of shared templates, served from uploads/template_attachments/ under the download
// name that the referring template gives them.

#include <string>

#include "common/json_file.h"
#include "web/request.h"
#include "web/response.h"
#include "web/router.h"

namespace app {

// The attachment content type for a path's last extension; "application/octet-stream" when the
// extension is not in the attachment table.
std::string attachment_content_type(const std::string& path);

// Whether a file with this path's extension is shown in the browser rather than downloaded.
bool is_previewable_attachment(const std::string& path);

// Whether a previewable file also gets an explicit inline Content-Disposition header.
bool wants_inline_disposition(const std::string& path);

// The name offered for a stored attachment: the `filename` of the first template (prompt, then
// interactive, then assignment templates) whose `attachment.unique_filename` equals the path, or
// the path itself. Throws std::runtime_error on an `attachment` that is not an object.
std::string attachment_download_name(const common::Json& shared_data, const std::string& path);

// GET /uploads/template_attachments/<path:filename>.
web::Response serve_template_attachment(web::Request& request);

void register_template_attachment_route(web::Router& router);

}  // namespace app
