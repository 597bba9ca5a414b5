/*
 * Makes a QLabel behave as a link, with a hand cursor and an action stored at construction.
 */
#include "console/clickable_label.h"

#include <QMouseEvent>

namespace console {

ClickableLabel::ClickableLabel(const QString& text, bool as_link, std::function<void()> action,
                               QWidget* parent)
    : QLabel(text, parent), action_(std::move(action)) {
  setCursor(Qt::PointingHandCursor);
  if (as_link) setStyleSheet("color: blue;");
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  // The release must land inside the label, so dragging off before releasing cancels the click.
  // Other buttons, and labels without an action, get ordinary QLabel handling.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      action_) {
    action_();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

}  // namespace console
