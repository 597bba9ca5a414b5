// The console window driven with Qt Test on a virtual display: layout, links, operator sign-in,
// model choice, sign-out, the operator route, the confirmed close and the log pump.

#include <QDesktopServices>
#include <QImage>
#include <QScrollBar>
#include <QUrl>
#include <chrono>
#include <thread>
#include <vector>

#include "ai_services/model_choice.h"
#include "app/gui_user_route.h"
#include "console_fixture.h"

namespace console_test {
namespace {

// Records the addresses the window asks the desktop to open instead of starting a browser.
class OpenedUrls : public QObject {
  Q_OBJECT

 public:
  // Every address passed to open, in the order the window asked for them.
  QStringList opened;

 public slots:
  // A slot, so QDesktopServices can call it by the name given to setUrlHandler.
  void open(const QUrl& url) { opened.push_back(url.toString()); }
};

// The answer of GET /api/gui-user as JSON, checking its status.
Json gui_user_answer() {
  // Calls the route handler directly with a bare GET request; the answer follows the operator the
  // window reported through operator_changed.
  web::Request request;
  request.method = "GET";
  request.path = "/api/gui-user";
  const web::Response response = app::serve_gui_user(request);
  EXPECT_EQ(response.status, 200);
  return Json::parse(response.body);
}

// The signed-out state in both the window and the route: status label, only sign-in enabled, model
// list disabled, and a failed gui-user answer.
void expect_signed_out(QWidget& window) {
  EXPECT_EQ(window.findChild<QLabel*>("status")->text(), QString::fromUtf8("未登录"));
  EXPECT_TRUE(window.findChild<QPushButton*>("sign_in")->isEnabled());
  EXPECT_FALSE(window.findChild<QPushButton*>("sign_out")->isEnabled());
  EXPECT_FALSE(window.findChild<QComboBox*>("text_model")->isEnabled());
  EXPECT_EQ(gui_user_answer(), Json::parse(R"({"success": false, "message": "GUI 未登录"})"));
}

TEST_F(ConsoleTest, LayoutLinksAndScreenshot) {
  OpenedUrls urls;
  // Routes http and https opens to urls; both handlers are unset at the end because urls is
  // destroyed with the test.
  QDesktopServices::setUrlHandler("http", &urls, "open");
  QDesktopServices::setUrlHandler("https", &urls, "open");
  auto window = make_window();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("澜拓网站AI生成发布系统"));
  // Size, minimum and maximum are all 900 × 1000, so the window cannot be resized.
  EXPECT_EQ(window->size(), QSize(900, 1000));
  EXPECT_EQ(window->minimumSize(), QSize(900, 1000));
  EXPECT_EQ(window->maximumSize(), QSize(900, 1000));
  expect_signed_out(*window);
  EXPECT_EQ(child<QComboBox>(*window, "text_model")->count(), 0);
  EXPECT_EQ(child<QLineEdit>(*window, "password")->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(child<QPlainTextEdit>(*window, "log")->isReadOnly());
  EXPECT_EQ(child<QLabel>(*window, "description")->text(),
            QString::fromUtf8("第一段说明。\n\n第二段说明。\n\n技术支持：测试学校信息中心"));
  EXPECT_EQ(child<QLabel>(*window, "notice")->text(),
            QString::fromUtf8("请勿关闭此窗口，否则服务将停止。"));
  EXPECT_EQ(child<QLabel>(*window, "support_caption")->text(), QString::fromUtf8("技术支持"));
  EXPECT_EQ(child<QLabel>(*window, "source_caption")->text(), QString::fromUtf8("开源地址"));

  // The delivered 48 × 48 images are shown 120 pixels wide, in proportion.
  for (const char* name : {"support_image", "source_image"}) {
    auto* image = child<QLabel>(*window, name);
    ASSERT_NE(image, nullptr);
    // A 48 × 48 picture scaled to 120 pixels wide in proportion gives 120 × 120.
    EXPECT_EQ(image->pixmap().size(), QSize(120, 120)) << name;
    EXPECT_EQ(image->cursor().shape(), Qt::PointingHandCursor) << name;
  }

  // Each access link opens its address; the source image opens the configured address.
  const auto links = window->findChildren<QLabel*>("address_link");
  ASSERT_EQ(links.size(), 2);
  EXPECT_EQ(links[0]->text(), "http://192.168.1.20:8080");
  EXPECT_EQ(links[1]->text(), "http://10.0.0.5:8080");
  // Only the second link is clicked, so its address is recorded first, before the source address.
  QTest::mouseClick(links[1], Qt::LeftButton);
  QTest::mouseClick(child<QLabel>(*window, "source_image"), Qt::LeftButton);
  EXPECT_EQ(urls.opened,
            QStringList({"http://10.0.0.5:8080", "https://example.org/classroom-source"}));

  // The support image shows the contact text in an information box.
  BoxAnswer support_box(QMessageBox::Ok);
  // The watcher must exist before the click, because the box runs its own event loop and
  // mouseClick returns only after the watcher has clicked Ok.
  QTest::mouseClick(child<QLabel>(*window, "support_image"), Qt::LeftButton);
  EXPECT_TRUE(support_box.seen);
  EXPECT_EQ(support_box.title, QString::fromUtf8("技术支持"));
  EXPECT_EQ(support_box.text, QString::fromUtf8("请联系测试学校信息中心"));

  // A signed-in window with a few log lines, kept as a picture of the whole layout.
  common::log_line("🚀 启动生产服务器: 0.0.0.0:8080 (16 个工作线程, 最多 1000 个连接)");
  common::log_line("服务已启动，访问地址: http://192.168.1.20:8080");
  // Sign-in and one pump turn give the window its signed-in look, with both log lines shown,
  // before the picture is taken.
  sign_in(*window, "teach", kTeachPassword);
  window->pump_log();
  QTest::qWait(50);
  const fs::path folder = CLASSROOM_CONSOLE_SCREENSHOT_FOLDER;
  fs::create_directories(folder);
  const fs::path picture = folder / "console_window.png";
  // grab renders the whole window, so the saved picture keeps the 900 × 1000 size.
  ASSERT_TRUE(window->grab().save(QString::fromStdString(picture.string())));
  EXPECT_EQ(QImage(QString::fromStdString(picture.string())).size(), QSize(900, 1000));
  QDesktopServices::unsetUrlHandler("http");
  QDesktopServices::unsetUrlHandler("https");
}

TEST_F(ConsoleTest, UnloadableImagesBecomeWorkingTextLinks) {
  struct Case {
    const char* label;
    bool write_damaged_file;
    bool logs_failure;
  };
  // With no files no failure is logged; files that exist but are not pictures each log one line.
  const Case cases[] = {{"missing files", false, false}, {"damaged files", true, true}};
  for (const Case& item : cases) {
    SCOPED_TRACE(item.label);
    test_support::TemporaryFolder resources;
    // The window loads its images when built, so the resource folder must point at the new folder
    // before make_window.
    common::set_resource_folder(resources.path());
    if (item.write_damaged_file) {
      fs::create_directories(resources.path() / "statics" / "img");
      for (const char* name : {"j.png", "k.png"}) {
        std::ofstream(resources.path() / "statics" / "img" / name) << "not a picture";
      }
    }
    OpenedUrls urls;
    QDesktopServices::setUrlHandler("https", &urls, "open");
    auto window = make_window();
    // log_text pumps once, so load failures logged while the window was built appear before it is
    // shown.
    const std::string log = log_text(*window);
    // Without an image, the image label is absent and a text label with the same caption takes its
    // place.
    EXPECT_EQ(window->findChild<QLabel*>("support_image"), nullptr);
    auto* support = child<QLabel>(*window, "support_link");
    auto* source = child<QLabel>(*window, "source_link");
    ASSERT_NE(support, nullptr);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(support->text(), QString::fromUtf8("技术支持"));
    EXPECT_EQ(source->text(), QString::fromUtf8("开源地址"));
    EXPECT_EQ(log.find("❌ 加载图片 statics/img/j.png 失败: ") != std::string::npos,
              item.logs_failure)
        << log;
    EXPECT_EQ(log.find("❌ 加载图片 statics/img/k.png 失败: ") != std::string::npos,
              item.logs_failure);

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    BoxAnswer box(QMessageBox::Ok);
    // The text links act like the images: the support link opens the contact box and the source
    // link opens the configured address.
    QTest::mouseClick(support, Qt::LeftButton);
    EXPECT_TRUE(box.seen);
    EXPECT_EQ(box.title, QString::fromUtf8("技术支持"));
    EXPECT_EQ(box.text, QString::fromUtf8("请联系测试学校信息中心"));
    QTest::mouseClick(source, Qt::LeftButton);
    EXPECT_EQ(urls.opened, QStringList({"https://example.org/classroom-source"}));
    // Unset inside the loop because urls belongs to this iteration.
    QDesktopServices::unsetUrlHandler("https");
  }
}

TEST_F(ConsoleTest, SignInChecksEntriesPasswordAndRole) {
  struct Case {
    const char* username;
    const char* password;
    const char* error_title;  // nullptr: the sign-in succeeds
    const char* error_text;
    const char* signed_in_as;
  };
  // The username is trimmed, including the full-width space typed through insert, but the password
  // is compared exactly, so a leading space or missing padding fails; empty entries give the entry
  // error, an unknown user gets the same text as a wrong password, and only admin and teacher
  // roles may sign in.
  const Case cases[] = {
      {"  teach 　", kTeachPassword, nullptr, nullptr, "teach"},
      {"lin", " pad pass ", nullptr, nullptr, "lin"},
      {"teach", "wrong", "登录失败", "用户名或密码错误（本地验证）", nullptr},
      {"teach", " 135790", "登录失败", "用户名或密码错误（本地验证）", nullptr},
      {"lin", "pad pass", "登录失败", "用户名或密码错误（本地验证）", nullptr},
      {"nobody", "x", "登录失败", "用户名或密码错误（本地验证）", nullptr},
      {"", kTeachPassword, "登录错误", "用户名和密码不能为空", nullptr},
      {"   ", kTeachPassword, "登录错误", "用户名和密码不能为空", nullptr},
      {"teach", "", "登录错误", "用户名和密码不能为空", nullptr},
      {"guest", "guestpass", "登录失败", "您无权登录此系统（仅允许 admin、teacher）", nullptr},
      {"norole", "nopass", "登录失败", "您无权登录此系统（仅允许 admin、teacher）", nullptr},
  };
  // One window serves every case; each success signs out again so the next case starts signed out.
  auto window = make_window();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  for (const Case& item : cases) {
    SCOPED_TRACE(std::string(item.username) + " / " + item.password);
    // A fresh watcher per case; one that saw no box stops when it leaves scope and cannot answer a
    // later box.
    BoxAnswer box(QMessageBox::Ok);
    sign_in(*window, QString::fromUtf8(item.username), QString::fromUtf8(item.password));
    if (item.error_title != nullptr) {
      EXPECT_TRUE(box.seen);
      EXPECT_EQ(box.title, QString::fromUtf8(item.error_title));
      EXPECT_EQ(box.text, QString::fromUtf8(item.error_text));
      expect_signed_out(*window);
      continue;
    }
    EXPECT_FALSE(box.seen);
    const std::string username = item.signed_in_as;
    EXPECT_EQ(child<QLabel>(*window, "status")->text(),
              QString::fromStdString("登录用户: " + username));
    EXPECT_FALSE(child<QPushButton>(*window, "sign_in")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*window, "sign_out")->isEnabled());
    EXPECT_EQ(app::console_operator()["username"], username);
    // The entries keep their text after a sign-in.
    EXPECT_EQ(child<QLineEdit>(*window, "username")->text(), QString::fromUtf8(item.username));
    QTest::mouseClick(child<QPushButton>(*window, "sign_out"), Qt::LeftButton);
    expect_signed_out(*window);
  }
  // Only the two successes are logged, and neither password appears anywhere in the log.
  const std::string log = log_text(*window);
  EXPECT_NE(log.find("✅ 本地验证成功，用户 teach，角色 admin"), std::string::npos) << log;
  EXPECT_NE(log.find("✅ 本地验证成功，用户 lin，角色 teacher"), std::string::npos);
  EXPECT_EQ(occurrences(log, "✅ 本地验证成功"), 2);
  EXPECT_EQ(log.find("pad pass"), std::string::npos);
  EXPECT_EQ(log.find(kTeachPassword), std::string::npos);
}

TEST_F(ConsoleTest, ModelChoiceReachesTheAiConfigurationAndSignOutKeepsIt) {
  auto window = make_window();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  expect_signed_out(*window);

  // The leading space in the username is trimmed, so this signs in as teach.
  sign_in(*window, " teach", kTeachPassword);
  auto* models = child<QComboBox>(*window, "text_model");
  // The list is filled from available_models and shows the configured model, model-two.
  ASSERT_EQ(models->count(), 3);
  EXPECT_EQ(models->itemText(0), "model-one");
  EXPECT_EQ(models->itemText(2), "model-three");
  EXPECT_EQ(models->currentText(), "model-two");
  EXPECT_TRUE(models->isEnabled());
  EXPECT_EQ(gui_user_answer(), Json::parse(R"({"success": true, "user": {"username": "teach",
            "name": "默认教师", "role": "admin"}})"));
  std::string log = log_text(*window);
  // Sign-in logs the current model exactly once, with the line ending right after its name.
  EXPECT_EQ(occurrences(log, "✅ 文本模型已切换为: "), 1) << log;
  EXPECT_NE(log.find("✅ 文本模型已切换为: model-two\n"), std::string::npos);
  // The operator's teacher data is in the cache now.
  EXPECT_TRUE(data_manager::get_teacher_data("teach").contains("assignments"));

  // The operator picks the third model with the keyboard.
  models->setFocus();
  // Down from model-two selects model-three; the choice is saved to the AI configuration and
  // returned by the next model request.
  QTest::keyClick(models, Qt::Key_Down);
  EXPECT_EQ(models->currentText(), "model-three");
  log = log_text(*window);
  EXPECT_NE(log.find("✅ 文本模型已切换为: model-three"), std::string::npos) << log;
  EXPECT_EQ(ai_services::config_text(ai_services::get_ai_config(), "text_model", "model"),
            "model-three");
  EXPECT_EQ(ai_services::get_next_model_and_suffix().model, "model-three");

  // Signing out disables the list but keeps its items and the saved choice.
  QTest::mouseClick(child<QPushButton>(*window, "sign_out"), Qt::LeftButton);
  expect_signed_out(*window);
  EXPECT_EQ(models->count(), 3);
  EXPECT_NE(log_text(*window).find("👋 GUI 已退出登录"), std::string::npos);
  EXPECT_EQ(ai_services::config_text(ai_services::get_ai_config(), "text_model", "model"),
            "model-three");

  // Signing in again logs the choice once more; an empty model list leaves the list as it was.
  set_text_models({}, "");
  sign_in(*window, "lin", " pad pass ");
  EXPECT_FALSE(models->isEnabled());
  EXPECT_EQ(models->count(), 3);
  EXPECT_EQ(occurrences(log_text(*window), "✅ 文本模型已切换为: "), 2);
  EXPECT_EQ(gui_user_answer()["user"], Json::parse(R"({"username": "lin", "name": "林老师",
            "role": "teacher"})"));
}

TEST_F(ConsoleTest, CloseAsksFirstAndOnlyOkStopsTheService) {
  auto window = make_window();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

  // Cancel makes close return false, keeps the window shown and does not call stop_service.
  BoxAnswer cancelled(QMessageBox::Cancel);
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(cancelled.seen);
  EXPECT_EQ(cancelled.title, QString::fromUtf8("退出"));
  EXPECT_EQ(cancelled.text, QString::fromUtf8("确定要停止服务吗？"));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(stop_requests_, 0);

  // The first watcher stopped after answering, so only this one answers the second box; Ok closes
  // the window and calls stop_service once.
  BoxAnswer confirmed(QMessageBox::Ok);
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(confirmed.seen);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(stop_requests_, 1);
}

TEST_F(ConsoleTest, WorkerThreadLinesShowWithinAPumpTurn) {
  auto window = make_window();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  auto* area = child<QPlainTextEdit>(*window, "log");
  using Clock = std::chrono::steady_clock;
  // Each round logs from another thread and waits until the line shows, expecting it within 250 ms
  // and the view scrolled to the bottom.
  for (int round = 0; round < 5; ++round) {
    const std::string line = "worker line " + std::to_string(round);
    const auto logged_at = Clock::now();
    // join makes sure the line is logged before the clock-bound wait begins.
    std::thread([line] { common::log_line(line); }).join();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return area->toPlainText().contains(QString::fromStdString(line)); }, 2000));
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - logged_at);
    EXPECT_LE(waited.count(), 250) << line;
    EXPECT_EQ(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
    // Waits of 0, 37, 74, 111 and 148 ms shift each log call against the pump's timer.
    QTest::qWait(37 * round);  // lands at different points of the pump's period
  }
  // Many threads at once: every line arrives whole, none lost.
  std::vector<std::thread> writers;
  // 8 threads × 50 lines = 400 lines, each ending in ' end', logged at the same time.
  for (int thread = 0; thread < 8; ++thread) {
    writers.emplace_back([thread] {
      for (int index = 0; index < 50; ++index) {
        common::log_line("burst " + std::to_string(thread) + "-" + std::to_string(index) + " end");
      }
    });
  }
  for (auto& writer : writers) writer.join();
  QTest::qWait(150);
  const std::string text = area->toPlainText().toStdString();
  // toPlainText puts no newline after the last line, so that line is counted apart; 400 means none
  // was lost.
  EXPECT_EQ(occurrences(text, " end\n") + (text.ends_with(" end") ? 1 : 0), 400);
}

TEST_F(ConsoleTest, AppendingStaysFastWithTwoHundredThousandLines) {
  auto window = make_window();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  auto* area = child<QPlainTextEdit>(*window, "log");
  using Clock = std::chrono::steady_clock;
  // Appends 1000 prepared lines straight into the area and returns the microseconds taken, one
  // event pass included.
  const auto append_batch = [&](int first) {
    std::deque<std::string> pieces;
    for (int index = first; index < first + 1000; ++index) {
      pieces.push_back("🔄 自动保存第 " + std::to_string(index) + " 行: 教师数据已写入磁盘\n");
    }
    const auto started = Clock::now();
    window->append_log(pieces);
    QApplication::processEvents();
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();
  };
  // The first 5 and last 5 batches are timed; the 190 between only fill the area.
  long long early = 0;
  for (int batch = 0; batch < 5; ++batch) early += append_batch(batch * 1000);
  for (int batch = 5; batch < 195; ++batch) append_batch(batch * 1000);
  long long late = 0;
  for (int batch = 195; batch < 200; ++batch) late += append_batch(batch * 1000);
  // Each piece ends in a newline, yet 200 × 1000 pieces give exactly 200000 blocks with no empty
  // block at the end.
  EXPECT_EQ(area->document()->blockCount(), 200000);
  // The last line is number 199999; then late must stay under four times early but never under 250
  // ms, so early 30000 µs gives a bound of 250000 µs and early 100000 µs gives 400000 µs.
  EXPECT_TRUE(area->toPlainText().endsWith(QString::fromUtf8("第 199999 行: 教师数据已写入磁盘")));
  // The last thousand lines cost about what the first thousand did, whatever the area holds.
  EXPECT_LT(late, std::max(early * 4, 250000LL))
      << "early " << early << " us, late " << late << " us";
}

}  // namespace
}  // namespace console_test

#include "console_window_test.moc"
