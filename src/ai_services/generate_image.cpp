// POST /api/ai/generate-image: a picture drawn by the image model from a description, saved in
// a folder of the teacher's own site.

#include <exception>

#include "accounts/session_identity.h"
#include "ai_services/ai_config.h"
#include "ai_services/image_client.h"
#include "ai_services/media_file_names.h"
#include "ai_services/request_values.h"
#include "ai_services/route_handlers.h"
#include "ai_services/site_access.h"
#include "ai_services/unicode_text.h"

namespace ai_services {

namespace {

// The body's model when given, else image_model.model, else the first available model.
std::string chosen_image_model(const std::string& requested, const Json& section) {
  // Example: an empty request, an empty image_model.model and available_models ["Qwen-Image-Plus"]
  // give "Qwen-Image-Plus". Only the first list entry is considered.
  if (!requested.empty()) return requested;
  auto model = section.find("model");
  if (model != section.end() && model->is_string() && !model->get<std::string>().empty()) {
    return model->get<std::string>();
  }
  auto list = section.find("available_models");
  if (list != section.end() && list->is_array() && !list->empty() && list->front().is_string()) {
    return list->front().get<std::string>();
  }
  // An empty choice makes the caller refuse with 500.
  return {};
}

web::Response generate_image_steps(web::Request& request) {
  const auto teacher = accounts::get_current_teacher(request);
  // Sign-in is checked before the body, so an anonymous request gets 403 whatever it posted.
  if (!teacher) return web::json_message(false, "请先登录", 403);
  const Json& body = json_object_body(request);
  const std::string prompt = body_text(body, "prompt");
  // The folder and file name are trimmed; the prompt is passed on as posted.
  const std::string target_folder = strip_white_space(body_text(body, "targetFolder"));
  const std::string requested_name = strip_white_space(body_text(body, "fileName"));
  const std::string requested_model = body_text(body, "model");
  if (prompt.empty()) return web::json_message(false, "提示词不能为空");
  if (target_folder.empty()) return web::json_message(false, "保存文件夹不能为空");
  if (requested_name.empty()) return web::json_message(false, "文件名不能为空");

  const std::string file_name = image_file_name(requested_name);
  // The folder resolves inside the teacher's own site only; a path that cannot be resolved there
  // is refused with 400.
  const auto folder = resolve_in_site(*teacher, *teacher, target_folder);
  if (!folder) return web::json_message(false, "无效的文件夹路径", 400);
  // The folder is created before the configuration checks, so it stays even when a later step
  // refuses the request.
  std::filesystem::create_directories(*folder);

  const Json config = get_ai_config();
  const Json section = config_section(config, "image_model");
  // config_section gives an empty object when image_model is missing or not an object, so both
  // cases land here.
  if (section.empty()) return web::json_message(false, "图像模型未配置", 500);
  const std::string model = chosen_image_model(requested_model, section);
  if (model.empty()) return web::json_message(false, "未指定图像模型", 500);
  const std::string base_url = config_text(config, "image_model", "base_url");
  if (base_url.empty()) return web::json_message(false, "图像模型 base_url 未配置", 500);

  const auto picture =
      generate_picture(prompt, model, base_url, config_text(config, "image_model", "api_key"));
  if (!picture) return web::json_message(false, "图片生成失败", 500);
  common::write_file_atomically(*folder / file_name, *picture);
  return web::json_response(
      {{"success", true},
       {"imageUrl", "/templates/" + *teacher + "/" + target_folder + "/" + file_name},
       {"message", "图片生成成功"}});
}

}  // namespace

web::Response generate_image(web::Request& request) {
  try {
    // An exception from any step, including creating the folder, becomes a 500 answer with its
    // text.
    return generate_image_steps(request);
  } catch (...) {
    return web::json_message(false, error_text(std::current_exception()), 500);
  }
}

}  // namespace ai_services
