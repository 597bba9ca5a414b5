#include "app/assignment_files.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/protected_paths.h"
#include "common/folders.h"
#include "common/logging.h"
#include "common/text.h"
#include "web/file_responder.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// One folder name below an assignment's folder: fixed text, optionally followed by the value of
// a route variable (as in "question_<question_index>").
struct FolderPart {
  std::string fixed;
  std::string variable;  // empty: no variable
};

web::Response file_missing() { return web::json_message(false, "文件不存在", 404); }

// A value that can serve as one folder name and that the file system reads as written.
bool is_safe_segment(const std::string& value) {
  return common::is_plain_name(value) && !holds_nul(value);
}

fs::path teacher_data_folder(const std::string& teacher_username) {
  return common::base_folder() / "data" / ("teacher_" + teacher_username);
}

// Sends the file, or throws when the responder refuses it or finds nothing.
web::Response send_existing(const web::Request& request, const fs::path& folder) {
  const std::string filename = request.route_value("filename");
  if (holds_nul(filename)) throw std::runtime_error("404 Not Found: " + filename);
  web::Response response = web::send_from_directory(request, folder, filename);
  if (response.status == 404) throw std::runtime_error("404 Not Found: " + filename);
  return response;
}

web::Response serve_temp_question_image(web::Request& request) {
  const std::string teacher_username = request.route_value("teacher_username");
  if (!is_safe_segment(teacher_username)) return file_missing();
  try {
    const fs::path folder = teacher_data_folder(teacher_username) / "temp_question_images";
    fs::create_directories(folder);
    return send_existing(request, folder);
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ 提供教师临时图片失败: ") + error.what());
    return file_missing();
  }
}

// The handler of one assignment-file route: the folder below the assignment's folder is built
// from `parts`; with `make_first_part` the first of them is made when missing.
web::Handler assignment_file_handler(std::vector<FolderPart> parts, bool make_first_part) {
  return [parts = std::move(parts), make_first_part](web::Request& request) {
    std::vector<std::string> values = {request.route_value("teacher_username"),
                                       request.route_value("assignment_id")};
    for (const auto& part : parts) {
      if (!part.variable.empty()) values.push_back(request.route_value(part.variable));
    }
    for (const auto& value : values) {
      if (!is_safe_segment(value)) return file_missing();
    }
    try {
      const fs::path assignment_folder = teacher_data_folder(values[0]) / "assignments" / values[1];
      std::vector<std::string> names;
      for (const auto& part : parts) {
        names.push_back(part.fixed +
                        (part.variable.empty() ? "" : request.route_value(part.variable)));
      }
      if (make_first_part) fs::create_directories(assignment_folder / names.front());
      fs::path folder = assignment_folder;
      for (const auto& name : names) folder /= name;
      return send_existing(request, folder);
    } catch (const std::exception&) {
      return file_missing();
    }
  };
}

}  // namespace

void register_teacher_file_routes(web::Router& router) {
  const std::string teacher = "/data/teacher_<teacher_username>";
  const std::string assignment = teacher + "/assignments/<assignment_id>";
  router.get(teacher + "/temp_question_images/<path:filename>", serve_temp_question_image);
  router.get(assignment + "/<file_type>/<path:filename>",
             assignment_file_handler({{"", "file_type"}}, true));
  router.get(assignment + "/<file_type>/<question_index>/<path:filename>",
             assignment_file_handler({{"", "file_type"}, {"", "question_index"}}, true));
  router.get(assignment + "/questions/<path:filename>",
             assignment_file_handler({{"questions", ""}}, false));
  router.get(assignment + "/student/<student_id>/<path:filename>",
             assignment_file_handler({{"student", ""}, {"", "student_id"}}, false));
  router.get(assignment + "/student/<student_id>/question_<question_index>/<path:filename>",
             assignment_file_handler(
                 {{"student", ""}, {"", "student_id"}, {"question_", "question_index"}}, false));
}

}  // namespace app
