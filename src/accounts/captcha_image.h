#pragma once
// The captcha pictures: four digits drawn distorted on 160 x 60 pixels, and the plain picture
// used when that drawing fails. Both are given as PNG bytes.

#include <string>

namespace accounts {

inline constexpr int kCaptchaWidth = 160;
inline constexpr int kCaptchaHeight = 60;

// The code drawn with the captcha font (or Cairo's own sans font when no file is found), each
// digit turned and shifted, with noise and a wave distortion. Throws std::runtime_error when
// drawing or encoding fails.
std::string draw_captcha_png(const std::string& code);

// The plain picture: white, the code in black with the default font centred by its bounding box,
// three grey one-pixel lines between random points. Throws std::runtime_error on failure.
std::string draw_plain_captcha_png(const std::string& code);

}  // namespace accounts
