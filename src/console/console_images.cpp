/*
 * Loads a delivered image from below the resource folder and scales it to the console's fixed
 * image width.
 */
#include "console/console_images.h"

#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <filesystem>

#include "common/folders.h"
#include "common/logging.h"

namespace console {

QPixmap load_console_image(const std::string& relative) {
  const std::filesystem::path path = common::resource_path(relative);
  std::error_code error;
  // A missing file gives a null pixmap without logging; only a file that exists but fails to
  // decode is logged.
  if (!std::filesystem::is_regular_file(path, error)) return {};
  QImageReader reader(QString::fromStdString(path.string()));
  const QImage image = reader.read();
  if (image.isNull() || image.width() <= 0) {
    common::log_line("❌ 加载图片 " + relative + " 失败: " + reader.errorString().toStdString());
    return {};
  }
  // Integer division rounds down: a 300×200 file gives 200×120/300 = 80. std::max keeps very wide
  // files visible, e.g. 1000×5 gives 0, shown as 1.
  const int height = image.height() * kConsoleImageWidth / image.width();
  return QPixmap::fromImage(image.scaled(kConsoleImageWidth, std::max(height, 1),
                                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

}  // namespace console
