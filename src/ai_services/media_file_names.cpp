/*
 * Builds the names and contents of generated media files on top of safe_filename, adding fixed
 * extensions.
 */
#include "ai_services/media_file_names.h"

#include "ai_services/safe_filename.h"
#include "common/text.h"

namespace ai_services {

std::string image_file_name(std::string_view requested) {
  std::string name = safe_filename(requested, "image");
  // The check is case-insensitive on the name safe_filename returned, so a name already ending in
  // ".PNG" gets no second extension.
  if (!common::ends_with(common::to_lower_ascii(name), ".png")) name += ".png";
  return name;
}

std::string video_file_name(std::string_view activity_name) {
  return safe_filename(activity_name, "video") + ".mp4";
}

std::string video_placeholder_text(std::string_view prompt, std::string_view timestamp) {
  return "这是模拟生成的视频文件，实际内容为文本。\n提示词：" + std::string(prompt) +
         "\n生成时间：" + std::string(timestamp);
}

}  // namespace ai_services
