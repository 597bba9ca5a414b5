// Window-mode start-up, run whole in a child process (a death test) on the virtual display: the
// port dialog when port 80 is taken, the banner, the server thread, the console on the main
// thread, and the end of the process after the operator's confirmed close.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QInputDialog>
#include <QSpinBox>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <regex>

#include "app/console_module.h"
#include "app/startup.h"
#include "app/stop_signals.h"
#include "console/desktop_console.h"
#include "console_fixture.h"
#include "data_manager/teacher_data_cache.h"
#include "support/server_process.h"

namespace console_test {
namespace {

constexpr const char* kConsoleTitle = "澜拓网站AI生成发布系统";

// Keeps port 80 taken for the test: listens on it, or finds it already taken by someone else.
class PortEightyHolder {
 public:
  PortEightyHolder() {
    descriptor_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(descriptor_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(80);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(descriptor_, 16) == 0) {
      return;
    }
    refused_ = errno != EADDRINUSE && !test_support::port_accepts(80);
    ::close(descriptor_);
    descriptor_ = -1;
  }
  ~PortEightyHolder() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  PortEightyHolder(const PortEightyHolder&) = delete;
  PortEightyHolder& operator=(const PortEightyHolder&) = delete;

  // True when port 80 could neither be taken nor found taken (no right to bind it here).
  bool refused() const { return refused_; }

 private:
  int descriptor_ = -1;
  bool refused_ = false;
};

// GET on 127.0.0.1 with a plain socket, giving the status and the body. (The server runs in
// this same process, so the test speaks HTTP by hand rather than through a second HTTP library
// build.)
std::pair<int, std::string> plain_get(unsigned short port, const std::string& target) {
  const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(descriptor);
    return {0, ""};
  }
  const std::string request =
      "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  ::send(descriptor, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  for (ssize_t got; (got = ::recv(descriptor, buffer, sizeof buffer, 0)) > 0;) {
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  const std::size_t body_start = answer.find("\r\n\r\n");
  if (answer.rfind("HTTP/1.1 ", 0) != 0 || body_start == std::string::npos) return {0, answer};
  return {std::stoi(answer.substr(9, 3)), answer.substr(body_start + 4)};
}

// The child's checks: a failure is told on standard error and ends the child with status 3.
void require(bool condition, const std::string& what) {
  if (condition) return;
  std::fprintf(stderr, "window start-up check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::_Exit(3);
}

// The base folder shared by the test and its child: made by the test, found by the child in
// CONSOLE_STARTUP_HOME; the environment of a window-mode start is set in both.
class StartupHome {
 public:
  StartupHome() {
    if (const char* existing = std::getenv("CONSOLE_STARTUP_HOME")) {
      home_ = existing;
    } else {
      folder_.emplace();
      home_ = folder_->path();
      setenv("CONSOLE_STARTUP_HOME", home_.c_str(), 1);
    }
    setenv("CLASSROOM_HOME", home_.c_str(), 1);
    setenv("CLASSROOM_RESOURCES", CLASSROOM_SOURCE_DIR, 1);
    setenv("PASSWORD_HASH_ITERATIONS", "1000", 1);
    setenv("DISCOVERY_ADDRESS", "127.0.0.1", 1);
    setenv("DEFAULT_TEACHER_PASSWORD", kTeachPassword, 1);
    unsetenv("CLASSROOM_PORT");
    unsetenv("CLASSROOM_NO_GUI");
  }
  ~StartupHome() {
    if (folder_) unsetenv("CONSOLE_STARTUP_HOME");
  }

  const fs::path& path() const { return home_; }

  // The whole daily log of the run.
  std::string log() const {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(home_ / "logs", error)) {
      if (std::regex_match(entry.path().filename().string(), std::regex(R"(app_\d{8}\.log)"))) {
        return test_support::read_text_file(entry.path());
      }
    }
    return {};
  }

 private:
  std::optional<test_support::TemporaryFolder> folder_;
  fs::path home_;
};

// Answers the port dialog: types the port and presses Enter, or presses Escape (nothing).
void answer_port_dialog(std::optional<QString> port) {
  new ModalWatcher([port](QWidget* modal) {
    auto* dialog = qobject_cast<QInputDialog*>(modal);
    require(dialog != nullptr, "the port dialog is the first modal window");
    require(dialog->windowTitle() == QString::fromUtf8("端口选择"), "dialog title");
    require(dialog->labelText() ==
                QString::fromUtf8("端口 80 已被占用，请输入自定义端口（例如 8080）:"),
            "dialog prompt");
    if (!port) {
      QTest::keyClick(dialog, Qt::Key_Escape);
      return;
    }
    auto* spin_box = dialog->findChild<QSpinBox*>();
    require(spin_box != nullptr && spin_box->minimum() == 1024 && spin_box->maximum() == 65535,
            "whole numbers from 1024 to 65535");
    spin_box->selectAll();
    QTest::keyClicks(spin_box, *port);
    QTest::keyClick(spin_box, Qt::Key_Return);
  });
}

// Runs `session` once the console window is shown.
void when_console_shown(std::function<void(QWidget&)> session) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, session = std::move(session)] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->isVisible() && widget->windowTitle() == QString::fromUtf8(kConsoleTitle)) {
        timer->stop();
        session(*widget);
        return;
      }
    }
  });
  timer->start();
}

// Closes the console and confirms with OK: the process is to end with status 0.
void close_with_ok(QWidget& window) {
  new BoxAnswer(QMessageBox::Ok);
  window.close();
}

// The child's whole run: the process start as main() does it, with the operator's actions
// scheduled on the main thread's event loop.
void run_window_start(const std::function<void()>& schedule_operator) {
  app::block_stop_signals();
  app::use_linked_console(console::console_functions());
  console::ensure_application();
  schedule_operator();
  app::run_application();
  require(false, "window mode ends the process itself");
}

bool has_line(const std::string& log, const std::string& line) {
  return log.find("\n" + line + "\n") != std::string::npos || log.rfind(line + "\n", 0) == 0;
}

class WindowStartupTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Port 80 taken: the operator answers the port dialog (a port, or nothing for Cancel) and, once
// the console shows, closes it with OK. Gives the run's daily log; the process ended with 0.
std::string start_with_port_eighty_taken(const std::optional<QString>& answer) {
  PortEightyHolder port_eighty;
  if (port_eighty.refused()) return "skip";
  StartupHome home;
  EXPECT_EXIT(run_window_start([answer] {
                answer_port_dialog(answer);
                when_console_shown(close_with_ok);
              }),
              ::testing::ExitedWithCode(0), "");
  const std::string log = home.log();
  EXPECT_TRUE(has_line(log, "端口 80 已被占用，请选择其他端口")) << log;
  return log;
}

TEST_F(WindowStartupTest, PortDialogAnswerBecomesThePortOfTheBanner) {
  const std::string log = start_with_port_eighty_taken(QString("8080"));
  if (log == "skip") GTEST_SKIP() << "port 80 can be neither bound nor found taken here";
  const std::string rule(60, '=');
  const std::regex banner("\n\n" + rule + "\n课堂互动教学评测系统\n" + rule +
                          "\n服务已启动，访问地址: http://[^\n]+:8080\n使用端口: 8080\n"
                          "请勿关闭此窗口，否则服务将停止\n" +
                          rule + "\n\n");
  EXPECT_TRUE(std::regex_search(log, banner)) << log;
  EXPECT_NE(log.find("🚀 启动生产服务器: 0.0.0.0:8080"), std::string::npos);
  EXPECT_TRUE(has_line(log, "💾 停止前已保存 0 位教师的数据")) << log;
}

TEST_F(WindowStartupTest, CancelledPortDialogEndsWithStatusZeroServingNothing) {
  const std::string log = start_with_port_eighty_taken(std::nullopt);
  if (log == "skip") GTEST_SKIP() << "port 80 can be neither bound nor found taken here";
  EXPECT_TRUE(has_line(log, "用户取消了操作，程序将退出")) << log;
  EXPECT_EQ(log.find("服务已启动"), std::string::npos);
  EXPECT_EQ(log.find("🚀 启动生产服务器"), std::string::npos);
  EXPECT_EQ(log.find(std::string(60, '=')), std::string::npos);
}

TEST_F(WindowStartupTest, ConsoleServesUntilTheConfirmedCloseThenSavesAndEnds) {
  PortEightyHolder port_eighty;
  if (port_eighty.refused()) GTEST_SKIP() << "port 80 can be neither bound nor found taken here";
  StartupHome home;
  if (std::getenv("CONSOLE_STARTUP_PORT") == nullptr) {
    setenv("CONSOLE_STARTUP_PORT", std::to_string(test_support::free_port()).c_str(), 1);
  }
  const unsigned short port =
      static_cast<unsigned short>(std::stoi(std::getenv("CONSOLE_STARTUP_PORT")));

  const auto session = [port](QWidget& window) {
    for (int tries = 0; tries < 250 && !test_support::port_accepts(port); ++tries) QTest::qWait(20);
    const auto gui_user = [port] {
      const auto [status, body] = plain_get(port, "/api/gui-user");
      require(status == 200, "/api/gui-user answers 200");
      return Json::parse(body);
    };
    const Json signed_out = Json::parse(R"({"success": false, "message": "GUI 未登录"})");
    require(gui_user() == signed_out, "nobody signed in at first");

    auto* username = window.findChild<QLineEdit*>("username");
    auto* password = window.findChild<QLineEdit*>("password");
    QTest::keyClicks(username, "  teach  ");
    QTest::keyClicks(password, kTeachPassword);
    QTest::mouseClick(window.findChild<QPushButton*>("sign_in"), Qt::LeftButton);
    require(window.findChild<QLabel*>("status")->text() == QString::fromUtf8("登录用户: teach"),
            "status after sign-in");
    const Json signed_in = gui_user();
    require(signed_in["success"] == true && signed_in["user"]["username"] == "teach" &&
                signed_in["user"]["role"] == "admin",
            "the route names the operator: " + signed_in.dump());
    QTest::mouseClick(window.findChild<QPushButton*>("sign_out"), Qt::LeftButton);
    require(gui_user() == signed_out, "nobody signed in after sign-out");

    // Data changed since the last auto-save pass, to be written by the clean stop.
    Json data = data_manager::get_teacher_data("teach");
    data["assignments"].push_back({{"id", "saved-at-close"}});
    data_manager::update_teacher_data("teach", data);

    {
      BoxAnswer cancel(QMessageBox::Cancel);
      window.close();
      require(cancel.seen, "the close asks first");
    }
    require(window.isVisible(), "Cancel keeps the window");
    require(gui_user() == signed_out, "Cancel keeps serving");
    close_with_ok(window);
  };
  EXPECT_EXIT(run_window_start([session, port] {
                answer_port_dialog(QString::number(port));
                when_console_shown(session);
              }),
              ::testing::ExitedWithCode(0), "");

  const std::string log = home.log();
  EXPECT_TRUE(has_line(log, "使用端口: " + std::to_string(port))) << log;
  EXPECT_TRUE(has_line(log, "✅ 本地验证成功，用户 teach，角色 admin")) << log;
  EXPECT_TRUE(has_line(log, "👋 GUI 已退出登录"));
  EXPECT_TRUE(has_line(log, "💾 停止前已保存 1 位教师的数据")) << log;
  EXPECT_TRUE(has_line(log, "👋 服务已停止"));
  const std::string assignments =
      test_support::read_text_file(home.path() / "data" / "teacher_teach" / "assignments.json");
  EXPECT_NE(assignments.find("saved-at-close"), std::string::npos) << assignments;
  EXPECT_FALSE(test_support::port_accepts(port));
  unsetenv("CONSOLE_STARTUP_PORT");
}

TEST_F(WindowStartupTest, StopSignalEndsWindowModeAfterSaving) {
  PortEightyHolder port_eighty;
  if (port_eighty.refused()) GTEST_SKIP() << "port 80 can be neither bound nor found taken here";
  StartupHome home;
  const auto session = [](QWidget&) {
    Json data = data_manager::get_teacher_data("teach");
    data["assignments"].push_back({{"id", "saved-at-signal"}});
    data_manager::update_teacher_data("teach", data);
    // The stop must not ask the operator anything: a box would keep the process alive.
    QTimer::singleShot(5000, [] { require(false, "the process ends within 5 s of the signal"); });
    ::kill(::getpid(), SIGTERM);
  };
  EXPECT_EXIT(run_window_start([session] {
                answer_port_dialog(QString::number(test_support::free_port()));
                when_console_shown(session);
              }),
              ::testing::ExitedWithCode(0), "");
  const std::string log = home.log();
  EXPECT_TRUE(has_line(log, "🛑 收到终止信号 (SIGTERM)，正在停止服务...")) << log;
  EXPECT_TRUE(has_line(log, "💾 停止前已保存 1 位教师的数据")) << log;
  const std::string assignments =
      test_support::read_text_file(home.path() / "data" / "teacher_teach" / "assignments.json");
  EXPECT_NE(assignments.find("saved-at-signal"), std::string::npos) << assignments;
}

}  // namespace
}  // namespace console_test
