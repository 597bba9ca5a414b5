#pragma once
// The two images at the bottom of the console, taken from the delivered files.

#include <QPixmap>
#include <string>

namespace console {

// The width the console shows its images at; the height keeps the file's proportions.
inline constexpr int kConsoleImageWidth = 120;

// The image at `relative` below the resource folder, scaled smoothly to 120 pixels wide with the
// height file height × 120 / file width (whole pixels, rounded down). A null pixmap when the file
// is missing; when it exists but cannot be read, also logs "❌ 加载图片 {relative} 失败: {error}".
QPixmap load_console_image(const std::string& relative);

}  // namespace console
