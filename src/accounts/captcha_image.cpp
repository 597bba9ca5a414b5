/*
 * Draws captcha codes into 160 x 60 RGB24 Cairo surfaces and encodes them as PNG bytes.
 * draw_captcha_png paints a speckled background, the jittered and turned digits and two noise
 * curves, then copies the canvas through a sine-wave warp into a second surface.
 * draw_plain_captcha_png draws centred text and three lines. Cairo failures become
 * std::runtime_error, and unique_ptr deleters free surfaces and contexts on every path.
 */
#include "accounts/captcha_image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>

#include "accounts/captcha_font.h"

namespace accounts {

namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Pictures need variety, not secrecy: the code itself comes from the secure source.
std::mt19937& picture_random() {
  // There is one generator per thread, seeded once from random_device, so concurrent drawings need
  // no lock.
  thread_local std::mt19937 generator{std::random_device{}()};
  return generator;
}

// Uniform in [low, high); the upper end is excluded.
double random_between(double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(picture_random());
}

// Uniform over low..high with both ends included, so random_int(0, 159) can return 159.
int random_int(int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(picture_random());
}

void throw_on_failure(cairo_status_t status, const char* step) {
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string(step) + ": " + cairo_status_to_string(status));
  }
}

Surface new_canvas() {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kCaptchaWidth, kCaptchaHeight));
  throw_on_failure(cairo_surface_status(surface.get()), "创建图像失败");
  return surface;
}

Context new_context(cairo_surface_t* surface) {
  Context context(cairo_create(surface));
  throw_on_failure(cairo_status(context.get()), "创建画布失败");
  return context;
}

cairo_status_t append_png_bytes(void* png, const unsigned char* data, unsigned int length) {
  // Cairo hands the PNG over in pieces, and each piece is appended to the std::string passed as
  // the closure.
  static_cast<std::string*>(png)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string encode_png(cairo_surface_t* surface) {
  std::string png;
  throw_on_failure(cairo_surface_write_to_png_stream(surface, append_png_bytes, &png),
                   "PNG编码失败");
  return png;
}

void set_captcha_font(cairo_t* context) {
  cairo_font_face_t* face = nullptr;
  if (auto font_file = captcha_font_file()) face = font_face_for_file(*font_file);
  if (face != nullptr) {
    cairo_set_font_face(context, face);
  } else {
    cairo_select_font_face(context, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  }
}

void paint_background(cairo_t* context) {
  cairo_set_source_rgb(context, random_between(0.9, 1.0), random_between(0.9, 1.0),
                       random_between(0.9, 1.0));
  cairo_paint(context);
  // Draws 120 single-pixel squares in mid-tone colours at random whole-pixel positions inside the
  // canvas.
  for (int dot = 0; dot < 120; ++dot) {
    cairo_set_source_rgb(context, random_between(0.4, 0.9), random_between(0.4, 0.9),
                         random_between(0.4, 0.9));
    cairo_rectangle(context, random_int(0, kCaptchaWidth - 1), random_int(0, kCaptchaHeight - 1), 1,
                    1);
    cairo_fill(context);
  }
}

void draw_digits(cairo_t* context, const std::string& code) {
  set_captcha_font(context);
  // Each digit gets an equal slot across the width less 20 pixels. With four digits the step is
  // (160 - 20) / 4 = 35, so the origins sit near x = 12, 47, 82 and 117, each moved up to 3
  // pixels.
  const double step = (kCaptchaWidth - 20.0) / static_cast<double>(code.size());
  for (std::size_t index = 0; index < code.size(); ++index) {
    // Save and restore keep each digit's size, colour, translation and rotation from carrying over
    // to the next digit.
    cairo_save(context);
    cairo_set_font_size(context, random_between(30, 38));
    cairo_set_source_rgb(context, random_between(0.0, 0.5), random_between(0.0, 0.5),
                         random_between(0.0, 0.5));
    cairo_translate(context, 12 + step * static_cast<double>(index) + random_between(-3, 3),
                    45 + random_between(-4, 4));
    cairo_rotate(context, random_between(-0.45, 0.45));
    const char digit[2] = {code[index], '\0'};
    cairo_move_to(context, 0, 0);
    cairo_show_text(context, digit);
    cairo_restore(context);
  }
}

void draw_noise_curves(cairo_t* context) {
  // Draws two strokes from the left edge to the right edge, each a Bezier curve with random
  // control points.
  for (int curve = 0; curve < 2; ++curve) {
    cairo_set_source_rgb(context, random_between(0.1, 0.6), random_between(0.1, 0.6),
                         random_between(0.1, 0.6));
    cairo_set_line_width(context, random_between(1.0, 2.0));
    cairo_move_to(context, 0, random_between(10, 50));
    cairo_curve_to(context, random_between(30, 70), random_between(0, 60), random_between(90, 130),
                   random_between(0, 60), kCaptchaWidth, random_between(10, 50));
    cairo_stroke(context);
  }
}

// Moves every pixel along two sine waves, so the digits bend as a whole.
Surface wave_distorted(cairo_surface_t* source) {
  // The target comes from new_canvas like the source, so both share size, format and stride, and
  // the source stride can index both.
  Surface target = new_canvas();
  cairo_surface_flush(source);
  cairo_surface_flush(target.get());
  const unsigned char* from = cairo_image_surface_get_data(source);
  unsigned char* to = cairo_image_surface_get_data(target.get());
  if (from == nullptr || to == nullptr) throw std::runtime_error("图像数据不可用");
  const int stride = cairo_image_surface_get_stride(source);
  const double amplitude_x = random_between(1.5, 3.0), period_x = random_between(25, 40);
  const double amplitude_y = random_between(2.0, 4.0), period_y = random_between(60, 110);
  const double phase_x = random_between(0, 2 * std::numbers::pi);
  const double phase_y = random_between(0, 2 * std::numbers::pi);
  for (int y = 0; y < kCaptchaHeight; ++y) {
    for (int x = 0; x < kCaptchaWidth; ++x) {
      // The horizontal shift depends on the row. With amplitude_x 3, period_x 32 and phase 0, row
      // 8 is a quarter period in, so it reads from 3 pixels to the right.
      int source_x =
          x + static_cast<int>(std::lround(
                  amplitude_x * std::sin(2 * std::numbers::pi * y / period_x + phase_x)));
      int source_y =
          y + static_cast<int>(std::lround(
                  amplitude_y * std::sin(2 * std::numbers::pi * x / period_y + phase_y)));
      source_x = std::clamp(source_x, 0, kCaptchaWidth - 1);
      source_y = std::clamp(source_y, 0, kCaptchaHeight - 1);
      const auto* pixel =
          reinterpret_cast<const std::uint32_t*>(from + source_y * stride) + source_x;
      reinterpret_cast<std::uint32_t*>(to + y * stride)[x] = *pixel;
    }
  }
  // Tells Cairo that the pixel data was changed directly, before the PNG encoder reads it.
  cairo_surface_mark_dirty(target.get());
  return target;
}

}  // namespace

std::string draw_captcha_png(const std::string& code) {
  Surface canvas = new_canvas();
  {
    Context context = new_context(canvas.get());
    paint_background(context.get());
    draw_digits(context.get(), code);
    draw_noise_curves(context.get());
    // Cairo context errors are sticky, so one check after all the drawing catches a failure in any
    // step.
    throw_on_failure(cairo_status(context.get()), "绘制验证码失败");
  }
  Surface distorted = wave_distorted(canvas.get());
  return encode_png(distorted.get());
}

std::string draw_plain_captcha_png(const std::string& code) {
  Surface canvas = new_canvas();
  Context context = new_context(canvas.get());
  cairo_t* draw = context.get();
  cairo_set_source_rgb(draw, 1, 1, 1);
  cairo_paint(draw);
  cairo_select_font_face(draw, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(draw, 14);
  cairo_text_extents_t extents{};
  cairo_text_extents(draw, code.c_str(), &extents);
  // Centres the text's ink box. A box 30 pixels wide gives left = floor((160 - 30) / 2) = 65.
  const double left = std::floor((kCaptchaWidth - extents.width) / 2);
  const double top = std::floor((kCaptchaHeight - extents.height) / 2);
  cairo_set_source_rgb(draw, 0, 0, 0);
  // Subtracting the bearings moves the pen so that the ink box, not the pen origin, starts at left
  // and top.
  cairo_move_to(draw, left - extents.x_bearing, top - extents.y_bearing);
  cairo_show_text(draw, code.c_str());
  cairo_set_source_rgb(draw, 128 / 255.0, 128 / 255.0, 128 / 255.0);
  cairo_set_line_width(draw, 1);
  for (int line = 0; line < 3; ++line) {
    // Endpoints may land exactly on the right or bottom edge, because random_int includes its
    // upper bound.
    cairo_move_to(draw, random_int(0, kCaptchaWidth), random_int(0, kCaptchaHeight));
    cairo_line_to(draw, random_int(0, kCaptchaWidth), random_int(0, kCaptchaHeight));
    cairo_stroke(draw);
  }
  throw_on_failure(cairo_status(draw), "绘制备用验证码失败");
  return encode_png(canvas.get());
}

}  // namespace accounts
