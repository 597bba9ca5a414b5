#pragma once
// File names and contents of generated pictures and video placeholders.

#include <string>
#include <string_view>

namespace ai_services {

// safe_filename with the default "image", with ".png" appended unless it already ends in
// ".png" in any letter case.
std::string image_file_name(std::string_view requested);

// safe_filename of the folder path (its last component) with the default "video", then ".mp4".
std::string video_file_name(std::string_view activity_name);

// The placeholder's three lines: the notice, the request and the time it was made.
std::string video_placeholder_text(std::string_view prompt, std::string_view timestamp);

}  // namespace ai_services
