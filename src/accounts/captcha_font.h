#pragma once
// The TrueType font the captcha digits are drawn with.

#include <cairo.h>

#include <filesystem>
#include <optional>

namespace accounts {

// The delivered statics/webfonts/arial.ttf when it exists; else a bold sans font file found on
// the system (fontconfig, then the usual DejaVu paths); else nothing.
std::optional<std::filesystem::path> captcha_font_file();

// A Cairo font face for the font file, loaded through FreeType once and kept for the life of the
// process (the caller must not destroy it). Null when the file cannot be loaded.
cairo_font_face_t* font_face_for_file(const std::filesystem::path& font_file);

}  // namespace accounts
