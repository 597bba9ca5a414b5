#pragma once
// A label that acts as a link: a hand cursor, and an action run on a left click.

#include <QLabel>
#include <functional>

namespace console {

class ClickableLabel : public QLabel {
 public:
  // A label showing `text` (a blue link when `as_link`) that runs `action` on a left click.
  ClickableLabel(const QString& text, bool as_link, std::function<void()> action,
                 QWidget* parent = nullptr);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> action_;
};

}  // namespace console
