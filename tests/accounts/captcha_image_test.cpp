// The captcha pictures: size, format and that the digits are actually drawn.

#include "accounts/captcha_image.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "accounts/captcha_font.h"

namespace {

// Holds a reference to the PNG text and the read position; it lives only on decode's stack, which
// is enough because cairo reads the whole stream inside the create call.
struct PngReader {
  const std::string& png;
  std::size_t offset = 0;
};

// Asking for more bytes than remain reports a read error, so a truncated PNG decodes to an error
// surface.
cairo_status_t read_png_bytes(void* closure, unsigned char* data, unsigned int length) {
  auto* reader = static_cast<PngReader*>(closure);
  if (reader->offset + length > reader->png.size()) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(reader->png.data() + reader->offset, length, data);
  reader->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// On failure cairo returns an error surface, so the caller must check its status, as the size test
// does.
std::unique_ptr<cairo_surface_t, SurfaceDeleter> decode(const std::string& png) {
  PngReader reader{png};
  return std::unique_ptr<cairo_surface_t, SurfaceDeleter>(
      cairo_image_surface_create_from_png_stream(read_png_bytes, &reader));
}

// How many pixels are darker than half grey.
int dark_pixels(cairo_surface_t* surface) {
  // Flushing makes pending drawing visible in the raw pixel data before it is read.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  int count = 0;
  for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
    for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
      // Each pixel is 32 bits with red, green and blue in bits 16-23, 8-15 and 0-7; alpha is
      // ignored.
      const auto pixel = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
      const int brightness = ((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff);
      // Summing three channels against 3*128 compares their average with 128: 0x404040 sums to 192
      // and counts as dark.
      if (brightness < 3 * 128) ++count;
    }
  }
  return count;
}

TEST(CaptchaImage, TheSystemHasAFontForTheDigits) {
  const auto font_file = accounts::captcha_font_file();
  ASSERT_TRUE(font_file.has_value());
  EXPECT_NE(accounts::font_face_for_file(*font_file), nullptr);
}

TEST(CaptchaImage, BothPicturesArePngsOfTheCaptchaSizeWithTheDigitsDrawn) {
  using Drawer = std::string (*)(const std::string&);
  // Both drawing functions go through the same checks through a function-pointer list.
  for (Drawer draw :
       {Drawer{accounts::draw_captcha_png}, Drawer{accounts::draw_plain_captcha_png}}) {
    const std::string png = draw("0428");
    ASSERT_GT(png.size(), 8u);
    // The first eight bytes must be the fixed PNG signature.
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    auto surface = decode(png);
    ASSERT_EQ(cairo_surface_status(surface.get()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(surface.get()), 160);
    EXPECT_EQ(cairo_image_surface_get_height(surface.get()), 60);
    // More than 40 dark pixels in the 160x60 picture shows that digits were drawn on the light
    // background.
    EXPECT_GT(dark_pixels(surface.get()), 40);
  }
}

TEST(CaptchaImage, EachPictureDiffers) {
  // Two drawings of the same digits must differ in bytes; only the distorted drawer is checked for
  // this.
  EXPECT_NE(accounts::draw_captcha_png("1111"), accounts::draw_captcha_png("1111"));
}

}  // namespace
