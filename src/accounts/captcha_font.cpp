/*
 * Picks the font file for captcha digits and turns it into a Cairo face. The delivered resource is
 * checked on every call, while the system fallback is looked up once per process. Faces are loaded
 * through FreeType under faces_mutex and cached by path for the life of the process. Failed loads
 * are not cached and are tried again on the next call.
 */
#include "accounts/captcha_font.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <mutex>
#include <string>

#include "common/folders.h"

namespace accounts {

namespace {

const char* const kSystemFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
};

// Asks fontconfig for its best match to bold DejaVu Sans after the config and default
// substitutions, so the match may be another family. It gives nothing when there is no match or no
// file name, and both patterns are destroyed before returning.
std::optional<std::filesystem::path> fontconfig_font_file() {
  std::optional<std::filesystem::path> found;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:bold"));
  if (pattern == nullptr) return found;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* file = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    found = std::filesystem::path(reinterpret_cast<const char*>(file));
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return found;
}

// The system font is looked up once: fontconfig's scan is slow and the answer does not change.
std::optional<std::filesystem::path> system_font_file() {
  static const std::optional<std::filesystem::path> found = [] {
    std::error_code error;
    auto from_fontconfig = fontconfig_font_file();
    if (from_fontconfig && std::filesystem::is_regular_file(*from_fontconfig, error)) {
      return from_fontconfig;
    }
    for (const char* candidate : kSystemFontFiles) {
      if (std::filesystem::is_regular_file(candidate, error)) {
        return std::optional<std::filesystem::path>(candidate);
      }
    }
    return std::optional<std::filesystem::path>();
  }();
  return found;
}

std::mutex faces_mutex;
FT_Library freetype_library = nullptr;                      // guarded by faces_mutex
std::map<std::filesystem::path, cairo_font_face_t*> faces;  // guarded by faces_mutex
// Only this key's address matters to Cairo; it identifies the attached FreeType face.
const cairo_user_data_key_t kFreeTypeFaceKey{};

void release_freetype_face(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

cairo_font_face_t* load_font_face(const std::filesystem::path& font_file) {
  // The library is created on the first load and kept. After a failed init it is reset to null, so
  // a later call tries again.
  if (freetype_library == nullptr && FT_Init_FreeType(&freetype_library) != 0) {
    freetype_library = nullptr;
    return nullptr;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(freetype_library, font_file.c_str(), 0, &face) != 0) return nullptr;
  // Cairo does not own the FreeType face here. Attaching it as user data with
  // release_freetype_face frees it when the Cairo face is destroyed.
  cairo_font_face_t* font_face = cairo_ft_font_face_create_for_ft_face(face, 0);
  if (cairo_font_face_set_user_data(font_face, &kFreeTypeFaceKey, face, release_freetype_face) !=
      CAIRO_STATUS_SUCCESS) {
    // No callback is attached on this path, so the FreeType face is freed by hand.
    cairo_font_face_destroy(font_face);
    FT_Done_Face(face);
    return nullptr;
  }
  if (cairo_font_face_status(font_face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(font_face);
    return nullptr;
  }
  return font_face;
}

}  // namespace

std::optional<std::filesystem::path> captcha_font_file() {
  const std::filesystem::path delivered = common::resource_path("statics/webfonts/arial.ttf");
  std::error_code error;
  if (std::filesystem::is_regular_file(delivered, error)) return delivered;
  return system_font_file();
}

cairo_font_face_t* font_face_for_file(const std::filesystem::path& font_file) {
  std::lock_guard<std::mutex> lock(faces_mutex);
  const auto found = faces.find(font_file);
  // Faces in the map are never destroyed, so the returned pointer stays valid for the whole
  // process.
  if (found != faces.end()) return found->second;
  cairo_font_face_t* face = load_font_face(font_file);
  if (face != nullptr) faces[font_file] = face;
  return face;
}

}  // namespace accounts
