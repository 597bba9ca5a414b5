// POST /api/teacher/upload: files (and whole folders) from the browser into a site folder.

#include "teacher_apis/entry_transfers.h"
#include "teacher_apis/request_values.h"
#include "teacher_apis/route_handlers.h"
#include "teacher_apis/site_scope.h"
#include "teacher_apis/upload_names.h"

namespace teacher_apis {

namespace fs = std::filesystem;

namespace {

// Collects the outcome of all parts of one request. failed always equals the number of messages in
// errors, because fail is the only place where either grows.
struct UploadTally {
  int stored = 0;
  int failed = 0;
  Json errors = Json::array();

  void fail(const std::string& error) {
    ++failed;
    errors.push_back(error);
  }
};

// Stores one file part below the target folder; every failure is counted, none thrown.
void store_part(const web::FormFile& part, const fs::path& target, UploadTally& tally) {
  // Each failure returns early through fail, so one bad part never stops the others. An empty name
  // is caught here, before it reaches upload_components.
  if (part.filename.empty()) return tally.fail("空文件名");
  std::vector<std::string> components = upload_components(part.filename);
  if (components.empty()) return tally.fail("无效的文件名: " + part.filename);
  // For "a\b/../c.txt" the components are a, b and c.txt, because ".." is dropped rather than
  // resolved, so c.txt is stored in a/b below the target.
  const std::string name = components.back();
  components.pop_back();
  try {
    std::string relative;
    // Every component ends with "/", so relative stays empty for a plain file name, and the file
    // lands in the target folder itself.
    for (const std::string& component : components) relative += component + "/";
    const std::optional<fs::path> folder = resolve_below(target, relative);
    if (!folder) throw std::runtime_error("invalid path");
    fs::create_directories(*folder);
    store_new_file(part.temporary_path, *folder, name);
    ++tally.stored;
  } catch (const std::exception& error) {
    tally.fail(part.filename + ": " + error.what());
  }
}

}  // namespace

web::Response upload_files(web::Request& request) {
  return answer_guarded("服务器错误: ", [&] {
    SiteScope scope;
    if (auto refusal = check_site_access(request, teacher_from_form(request),
                                         {"无权操作根目录", "无权操作其他教师目录"}, scope)) {
      return *refusal;
    }
    const std::optional<fs::path> target = scope.resolve(request.form_value("path").value_or(""));
    if (!target) return web::json_message(false, "无效的路径", 400);
    // The folder is created before the parts are counted, so it exists even when the request is
    // answered with the no-files message.
    fs::create_directories(*target);
    const std::vector<const web::FormFile*> parts = request.files_named("files");
    if (parts.empty()) return web::json_message(false, "没有文件", 400);
    UploadTally tally;
    for (const web::FormFile* part : parts) store_part(*part, *target, tally);
    Json answer = Json::object();
    // True when at least one part was stored, even if others failed; successCount and failCount
    // tell the two apart.
    answer["success"] = tally.stored > 0;
    answer["message"] = "上传完成，成功 " + std::to_string(tally.stored) + " 个，失败 " +
                        std::to_string(tally.failed) + " 个";
    answer["successCount"] = tally.stored;
    answer["failCount"] = tally.failed;
    answer["errors"] = tally.errors;
    return web::json_response(answer);
  });
}

}  // namespace teacher_apis
