// POST /api/ai/generate-video: no video model is called; the route makes the folder and writes
// a placeholder text file with the ".mp4" extension (simulation mode).

#include <exception>

#include "accounts/session_identity.h"
#include "ai_services/media_file_names.h"
#include "ai_services/request_values.h"
#include "ai_services/route_handlers.h"
#include "ai_services/site_access.h"
#include "ai_services/unicode_text.h"
#include "common/time_stamps.h"

namespace ai_services {

namespace {

// A missing login gives 403 here. activityName is stripped of surrounding white space but the
// prompt is not; their emptiness checks use json_message's default status.
web::Response generate_video_steps(web::Request& request) {
  const auto teacher = accounts::get_current_teacher(request);
  if (!teacher) return web::json_message(false, "请先登录", 403);
  const Json& body = json_object_body(request);
  const std::string prompt = body_text(body, "prompt");
  const std::string activity_name = strip_white_space(body_text(body, "activityName"));
  if (prompt.empty()) return web::json_message(false, "提示词不能为空");
  if (activity_name.empty()) return web::json_message(false, "网站名称不能为空");

  // The folder is resolved only inside the logged-in teacher's own site; no other teacher's folder
  // can be named.
  const auto folder = resolve_in_site(*teacher, *teacher, activity_name);
  if (!folder) return web::json_message(false, "无效的文件夹路径", 400);
  std::filesystem::create_directories(*folder);
  // An atomic write means a reader never sees a partly written placeholder.
  common::write_file_atomically(*folder / video_file_name(activity_name),
                                video_placeholder_text(prompt, common::iso_timestamp_now()));
  return web::json_response(
      {{"success", true}, {"folder", activity_name}, {"message", "视频生成成功（模拟模式）"}});
}

}  // namespace

// Exceptions become a 500 with their text; unlike the question route, nothing is logged here.
web::Response generate_video(web::Request& request) {
  try {
    return generate_video_steps(request);
  } catch (...) {
    return web::json_message(false, error_text(std::current_exception()), 500);
  }
}

}  // namespace ai_services
