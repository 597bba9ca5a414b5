#pragma once
// The console window: access links, the running log, the operator's sign-in with the text-model
// choice, a short description, the support and source-code links, and the confirmed close.

#include <QWidget>
#include <deque>
#include <string>

#include "console/desktop_console.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace console {

class ConsoleWindow : public QWidget {
 public:
  // Builds the whole window (900 × 1000, fixed), turns the log queue on and starts the log pump,
  // which runs every 100 ms on this thread.
  explicit ConsoleWindow(ConsoleSettings settings, QWidget* parent = nullptr);

  // One turn of the log pump: takes every waiting piece of the log queue without blocking and
  // appends them in order at the end of the log area, scrolled to the end.
  void pump_log();

  // Appends the pieces (each one line with its line end) at the end of the log area. The area is
  // never trimmed; appending costs the same however much it already holds.
  void append_log(const std::deque<std::string>& pieces);

 protected:
  // Asks "确定要停止服务吗？"; OK closes and stops the service, Cancel keeps everything.
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* build_sign_in_frame();
  QWidget* build_sign_in_column();
  QWidget* build_address_links();
  QWidget* build_log_frame();
  QWidget* build_description();
  QWidget* build_bottom_links();
  QWidget* build_link_column(const char* image_file, const char* caption, const char* object_name,
                             std::function<void()> action);

  void sign_in();
  void sign_out();
  void fill_model_choices();
  void show_support_contact();
  void open_source_address();

  ConsoleSettings settings_;
  QLineEdit* username_entry_ = nullptr;
  QLineEdit* password_entry_ = nullptr;
  QPushButton* sign_in_button_ = nullptr;
  QPushButton* sign_out_button_ = nullptr;
  QComboBox* model_box_ = nullptr;
  QLabel* status_label_ = nullptr;
  QPlainTextEdit* log_area_ = nullptr;
  QTimer* log_timer_ = nullptr;
};

}  // namespace console
