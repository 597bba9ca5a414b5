// POST /api/teacher/download-zip and POST /api/teacher/extract.

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/text.h"
#include "teacher_apis/archive_extraction.h"
#include "teacher_apis/archive_packing.h"
#include "teacher_apis/request_values.h"
#include "teacher_apis/route_handlers.h"
#include "teacher_apis/site_scope.h"
#include "web/file_responder.h"
#include "web/mime_types.h"

namespace teacher_apis {

namespace fs = std::filesystem;

namespace {

// Shared by both routes; the first text refuses the root and the second refuses another teacher's
// folder.
const RefusalTexts kOperateTexts{"无权操作根目录", "无权操作其他教师目录"};

// A new, private (0600) file of a unique name in the system's temporary area. Each download
// has its own, so concurrent downloads never share a file.
fs::path new_temporary_archive() {
  std::string pattern = (fs::temp_directory_path() / "classroom-archive-XXXXXX.zip").string();
  // The suffix length 4 keeps ".zip" after the six random characters that mkstemps fills in.
  const int descriptor = ::mkstemps(pattern.data(), 4);
  if (descriptor < 0) throw std::runtime_error(std::strerror(errno));
  ::close(descriptor);
  return pattern;
}

// The archive as a streamed attachment; the server removes the file once the answer is sent,
// whether the sending completed or not.
web::Response archive_answer(const fs::path& archive, const std::string& download_name) {
  web::Response response;
  response.set_header("Content-Type", web::guess_content_type(download_name));
  response.set_header("Content-Disposition", web::attachment_disposition(download_name));
  response.file = web::FileBody{archive, 0, fs::file_size(archive), true, nullptr};
  return response;
}

// The folder part of an archive path: everything before its last "/" or "\".
std::string folder_part(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? "" : path.substr(0, separator);
}

}  // namespace

web::Response download_zip(web::Request& request) {
  return answer_guarded("打包失败: ", [&] {
    if (auto refusal = require_sign_in(request)) return *refusal;
    const Json& body = object_body(request);
    // An absent or empty list of paths is refused before any site access check.
    const Json paths = list_member(body, "paths");
    if (paths.empty()) return web::json_message(false, "请选择要打包的路径", 400);
    SiteScope scope;
    if (auto refusal = check_site_access(request, teacher_from_body(body), kOperateTexts, scope)) {
      return *refusal;
    }
    std::string download_name = text_member_or(body, "zipName", "archive.zip");
    // An explicit empty zipName falls back like an absent one.
    if (download_name.empty()) download_name = "archive.zip";
    std::vector<fs::path> selected;
    for (const Json& item : paths) {
      const std::optional<fs::path> path = scope.resolve(item_text(item));
      std::error_code error;
      // Paths that do not resolve inside the site or do not exist are dropped silently; if none
      // remain, the download is a valid empty archive.
      if (path && fs::exists(*path, error)) selected.push_back(*path);
    }
    const fs::path archive = new_temporary_archive();
    try {
      write_archive(archive, selected);
      return archive_answer(archive, download_name);
    } catch (...) {
      std::error_code ignored;
      fs::remove(archive, ignored);
      throw;
    }
  });
}

web::Response extract_zip(web::Request& request) {
  return answer_guarded("服务器错误: ", [&] {
    if (auto refusal = require_sign_in(request)) return *refusal;
    const Json& body = object_body(request);
    const std::string zip_path = text_member_or(body, "zipPath", "");
    if (zip_path.empty()) return web::json_message(false, "缺少ZIP文件路径", 400);
    SiteScope scope;
    if (auto refusal = check_site_access(request, teacher_from_body(body), kOperateTexts, scope)) {
      return *refusal;
    }
    // An absent targetPath defaults to the archive's own folder, so "a/b/site.zip" unpacks into
    // "a/b".
    const std::string target_path = text_member(body, "targetPath").value_or(folder_part(zip_path));
    const std::optional<fs::path> archive = scope.resolve(zip_path);
    std::error_code error;
    if (!archive || !fs::is_regular_file(*archive, error) ||
        !common::ends_with(common::to_lower_ascii(archive->filename().string()), ".zip")) {
      return web::json_message(false, "ZIP文件不存在或格式错误", 404);
    }
    const std::optional<fs::path> target = scope.resolve(target_path);
    if (!target || !fs::is_directory(*target, error)) {
      return web::json_message(false, "目标目录不存在", 404);
    }
    try {
      extract_archive(*archive, *target);
    } catch (const std::exception& failure) {
      return web::json_message(false, std::string("解压失败: ") + failure.what(), 500);
    }
    return web::json_message(true, "解压成功");
  });
}

}  // namespace teacher_apis
