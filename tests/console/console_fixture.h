#pragma once
// The desktop console under test: one application object per test process, a fresh base folder
// with a small account store and AI configuration, and helpers that answer modal boxes.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "ai_services/ai_config.h"
#include "app/console_operator.h"
#include "common/folders.h"
#include "common/json_file.h"
#include "common/logging.h"
#include "common/passwords.h"
#include "common/settings.h"
#include "console/console_window.h"
#include "data_manager/teacher_data_cache.h"
#include "support/temporary_folder.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* stream) { *stream << text.toStdString(); }

namespace console_test {

namespace fs = std::filesystem;
using common::Json;

inline constexpr const char* kTeachPassword = "135790";

// The process's application object, made on first use (the tests run on a virtual display).
inline QApplication& application() {
  static int argument_count = 1;
  static char program_name[] = "console_tests";
  static char* arguments[] = {program_name, nullptr};
  static QApplication* instance = [] {
    auto* made = new QApplication(argument_count, arguments);
    QApplication::setQuitOnLastWindowClosed(false);
    return made;
  }();
  return *instance;
}

// Watches for the next modal widget (polling every 10 ms) and hands it to `answer` once; stops
// watching when destroyed, so a watcher that saw nothing never catches a later box.
class ModalWatcher {
 public:
  explicit ModalWatcher(std::function<void(QWidget*)> answer) : timer_(new QTimer) {
    timer_->setInterval(10);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this, answer = std::move(answer)] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      timer_->stop();
      answer(modal);
    });
    timer_->start();
  }
  ~ModalWatcher() { delete timer_; }
  ModalWatcher(const ModalWatcher&) = delete;
  ModalWatcher& operator=(const ModalWatcher&) = delete;

 private:
  QTimer* timer_;
};

// Answers the next message box by clicking `button`, keeping its title and text.
class BoxAnswer {
 public:
  explicit BoxAnswer(QMessageBox::StandardButton button)
      : watcher_([this, button](QWidget* modal) {
          auto* box = qobject_cast<QMessageBox*>(modal);
          if (box == nullptr) return;
          seen = true;
          title = box->windowTitle();
          text = box->text();
          QTest::mouseClick(box->button(button), Qt::LeftButton);
        }) {}

  bool seen = false;
  QString title;
  QString text;

 private:
  ModalWatcher watcher_;
};

// A fresh base folder holding an account store, an AI configuration and the delivered images.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    setenv("PASSWORD_HASH_ITERATIONS", "1000", 1);
    common::set_base_folder(base_.path());
    common::set_resource_folder(CLASSROOM_SOURCE_DIR);
    common::reload_settings();
    write_accounts();
    set_text_models({"model-one", "model-two", "model-three"}, "model-two");
    data_manager::clear_teacher_data_cache();
    app::set_console_operator(Json());
    common::enable_log_queue();
    common::drain_log_queue();
  }

  void TearDown() override {
    ai_services::forget_loaded_ai_config();
    data_manager::clear_teacher_data_cache();
    app::set_console_operator(Json());
  }

  static Json teacher(const std::string& username, const std::string& password, const char* role,
                      const std::string& name) {
    Json record = {{"username", username}};
    common::set_password(record, password);
    if (!name.empty()) record["name"] = name;
    if (role != nullptr) record["role"] = role;
    return record;
  }

  // teach (admin), lin (teacher, a password with spaces), guest (role student), norole (none).
  void write_accounts() {
    Json teachers = Json::array();
    teachers.push_back(teacher("teach", kTeachPassword, "admin", "默认教师"));
    teachers.push_back(teacher("lin", " pad pass ", "teacher", "林老师"));
    teachers.push_back(teacher("guest", "guestpass", "student", ""));
    teachers.push_back(teacher("norole", "nopass", nullptr, ""));
    const Json store = {
        {"teachers", teachers}, {"students", Json::array()}, {"classes", Json::array()}};
    fs::create_directories(base_.path() / "data");
    common::write_json_file(base_.path() / "data" / "accounts.json", store);
  }

  static void set_text_models(const std::vector<std::string>& models, const std::string& current) {
    ai_services::forget_loaded_ai_config();
    Json record = ai_services::default_ai_config();
    record["text_model"]["available_models"] = models;
    record["text_model"]["model"] = current;
    ai_services::save_ai_config(record);
  }

  // A console window like the start-up makes, telling this fixture about its operator and stop.
  std::unique_ptr<console::ConsoleWindow> make_window() {
    console::ConsoleSettings settings;
    settings.access_urls = {"http://192.168.1.20:8080", "http://10.0.0.5:8080"};
    settings.description = "第一段说明。\n\n第二段说明。\n\n技术支持：测试学校信息中心";
    settings.support_contact = "请联系测试学校信息中心";
    settings.source_url = "https://example.org/classroom-source";
    settings.operator_changed = app::set_console_operator;
    settings.stop_service = [this] { ++stop_requests_; };
    return std::make_unique<console::ConsoleWindow>(settings);
  }

  template <typename Widget>
  static Widget* child(QWidget& window, const char* name) {
    auto* found = window.findChild<Widget*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // Types the text key by key; characters without a key of their own (such as the full-width
  // space) are inserted as an input method would.
  static void type_into(QLineEdit* entry, const QString& text) {
    for (const QChar character : text) {
      if (character.unicode() < 0x80) {
        QTest::keyClicks(entry, QString(character));
      } else {
        entry->insert(QString(character));
      }
    }
  }

  // Types into the two entries (replacing their text) and clicks "登录".
  static void sign_in(QWidget& window, const QString& username, const QString& password) {
    auto* username_entry = child<QLineEdit>(window, "username");
    auto* password_entry = child<QLineEdit>(window, "password");
    username_entry->clear();
    password_entry->clear();
    type_into(username_entry, username);
    type_into(password_entry, password);
    QTest::mouseClick(child<QPushButton>(window, "sign_in"), Qt::LeftButton);
  }

  // Everything the log area shows after one turn of the pump.
  static std::string log_text(console::ConsoleWindow& window) {
    window.pump_log();
    return child<QPlainTextEdit>(window, "log")->toPlainText().toStdString();
  }

  static int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
      ++count;
    }
    return count;
  }

  test_support::TemporaryFolder base_;
  int stop_requests_ = 0;
};

}  // namespace console_test
