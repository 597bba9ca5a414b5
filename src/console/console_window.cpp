/*
 * Builds the fixed-size console window from ConsoleSettings and keeps it in step with the
 * operator. The constructor stacks the sign-in frame, the log frame, the description, a rule, a
 * notice and the bottom links, all made by the build_ helpers. A timer then pumps the log queue
 * into the log area. A successful sign_in_operator call tells operator_changed, fills the model
 * box from text_model_choices and loads the teacher data. Sign-out reverses the button states and
 * reports a null record. Closing asks for confirmation before stopping the timer and calling
 * stop_service.
 */
#include "console/console_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "common/logging.h"
#include "console/clickable_label.h"
#include "console/console_images.h"
#include "console/operator_sign_in.h"
#include "console/text_model_switch.h"
#include "data_manager/teacher_data_cache.h"

namespace console {

namespace {

// setFixedSize uses these sizes, so the operator cannot resize the window.
constexpr int kWindowWidth = 900;
constexpr int kWindowHeight = 1000;
constexpr int kLogPumpMilliseconds = 100;
constexpr int kDescriptionWidth = 780;
// The minimum height of the log area, counted in lines of the log font.
constexpr int kLogAreaLines = 12;
constexpr int kBottomColumnGap = 30;

QString text_of(const std::string& text) { return QString::fromStdString(text); }

// Starts from the application font, so the family follows the platform default and only size and
// weight change.
QFont sized_font(int point_size, bool bold = false) {
  QFont font = QApplication::font();
  font.setPointSize(point_size);
  font.setBold(bold);
  return font;
}

QFont ordinary_font() { return sized_font(10); }
QFont heading_font() { return sized_font(12, true); }
QFont small_font() { return sized_font(9); }

QFont log_font() {
  // The Monospace style hint lets Qt pick another fixed-width family where Consolas is not
  // installed.
  QFont font("Consolas", 9);
  font.setStyleHint(QFont::Monospace);
  font.setBold(false);
  return font;
}

// The width of `characters` average characters of the ordinary font, plus the widget's frame.
int width_in_characters(int characters, int frame = 12) {
  // With an average character width of 7 px, 25 characters give 7×25+12 = 187 px.
  return QFontMetrics(ordinary_font()).averageCharWidth() * characters + frame;
}

// A frame with a heading in the heading font whose contents keep the ordinary font.
QGroupBox* headed_frame(const char* heading, QWidget* contents) {
  auto* frame = new QGroupBox(QString::fromUtf8(heading));
  // A group box's font is inherited by its children, so the contents are set back to the ordinary
  // font. A caller wanting another font must set it after this call, as build_log_frame does.
  frame->setFont(heading_font());
  contents->setFont(ordinary_font());
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(contents);
  return frame;
}

QLabel* fixed_label(const char* text, int characters) {
  auto* label = new QLabel(QString::fromUtf8(text));
  // The frame is 0 because a plain label draws no border.
  label->setFixedWidth(width_in_characters(characters, 0));
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

QWidget* row_of(std::initializer_list<QWidget*> widgets) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* widget : widgets) layout->addWidget(widget);
  // The trailing stretch keeps the widgets packed to the left instead of spread across the row.
  layout->addStretch(1);
  return row;
}

void open_in_browser(const std::string& address) {
  QDesktopServices::openUrl(QUrl(text_of(address)));
}

}  // namespace

ConsoleWindow::ConsoleWindow(ConsoleSettings settings, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)) {
  setWindowTitle(QString::fromUtf8("澜拓网站AI生成发布系统"));
  setFont(ordinary_font());
  setFixedSize(kWindowWidth, kWindowHeight);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(build_sign_in_frame());
  // Stretch factor 1 gives the log frame all the spare height of the fixed window.
  layout->addWidget(build_log_frame(), 1);
  layout->addWidget(build_description());
  auto* rule = new QFrame;
  rule->setObjectName("rule");
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  rule->setFixedHeight(2);
  layout->addWidget(rule);
  auto* notice = new QLabel(QString::fromUtf8("请勿关闭此窗口，否则服务将停止。"));
  notice->setObjectName("notice");
  notice->setStyleSheet("color: gray;");
  layout->addWidget(notice);
  layout->addWidget(build_bottom_links());

  // The queue is turned on before the timer starts, so the first tick already has pieces to drain.
  // The timeout runs in the event loop of the thread owning the window.
  common::enable_log_queue();
  log_timer_ = new QTimer(this);
  log_timer_->setInterval(kLogPumpMilliseconds);
  connect(log_timer_, &QTimer::timeout, this, [this] { pump_log(); });
  log_timer_->start();
}

QWidget* ConsoleWindow::build_sign_in_frame() {
  auto* contents = new QWidget;
  auto* columns = new QHBoxLayout(contents);
  columns->setContentsMargins(0, 0, 0, 0);
  // AlignTop keeps the sign-in column at its natural height beside the status label, which takes
  // the remaining width.
  columns->addWidget(build_sign_in_column(), 0, Qt::AlignTop);
  status_label_ = new QLabel(QString::fromUtf8("未登录"));
  status_label_->setObjectName("status");
  status_label_->setFont(small_font());
  status_label_->setStyleSheet("color: gray;");
  columns->addWidget(status_label_, 1, Qt::AlignTop | Qt::AlignLeft);
  return headed_frame("用户登录", contents);
}

QWidget* ConsoleWindow::build_sign_in_column() {
  username_entry_ = new QLineEdit;
  username_entry_->setObjectName("username");
  username_entry_->setFixedWidth(width_in_characters(25));
  password_entry_ = new QLineEdit;
  password_entry_->setObjectName("password");
  password_entry_->setEchoMode(QLineEdit::Password);
  password_entry_->setStyleSheet("lineedit-password-character: 42;");
  password_entry_->setFixedWidth(width_in_characters(25));
  sign_in_button_ = new QPushButton(QString::fromUtf8("登录"));
  sign_in_button_->setObjectName("sign_in");
  sign_in_button_->setFixedWidth(width_in_characters(10));
  sign_out_button_ = new QPushButton(QString::fromUtf8("注销"));
  sign_out_button_->setObjectName("sign_out");
  sign_out_button_->setFixedWidth(width_in_characters(10));
  // Sign-out and the model box stay disabled until a successful sign-in enables them.
  sign_out_button_->setEnabled(false);
  model_box_ = new QComboBox;
  model_box_->setObjectName("text_model");
  model_box_->setFixedWidth(width_in_characters(25, 30));
  model_box_->setEnabled(false);

  connect(sign_in_button_, &QPushButton::clicked, this, [this] { sign_in(); });
  connect(sign_out_button_, &QPushButton::clicked, this, [this] { sign_out(); });
  connect(model_box_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // A cleared box reports index -1, which has no item text to switch to.
    if (index >= 0) switch_text_model(model_box_->itemText(index).toStdString());
  });

  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(row_of({fixed_label("用户名:", 10), username_entry_}));
  layout->addWidget(row_of({fixed_label("密码:", 10), password_entry_}));
  layout->addWidget(row_of({sign_in_button_, sign_out_button_}));
  layout->addWidget(row_of({fixed_label("文本模型:", 10), model_box_}));
  layout->addWidget(build_address_links());
  return column;
}

QWidget* ConsoleWindow::build_address_links() {
  auto* links = new QWidget;
  auto* link_column = new QVBoxLayout(links);
  link_column->setContentsMargins(0, 0, 0, 0);
  for (const std::string& url : settings_.access_urls) {
    // Capturing url by value gives each link its own copy, which outlives the loop variable.
    auto* link = new ClickableLabel(text_of(url), true, [url] { open_in_browser(url); });
    link->setObjectName("address_link");
    link_column->addWidget(link);
  }
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(QString::fromUtf8("内网访问地址：")), 0, Qt::AlignTop);
  layout->addWidget(links, 0, Qt::AlignTop);
  layout->addStretch(1);
  return row;
}

QWidget* ConsoleWindow::build_log_frame() {
  log_area_ = new QPlainTextEdit;
  log_area_->setObjectName("log");
  log_area_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  log_area_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  log_area_->setFont(log_font());
  // Line spacing × 12 plus 12 px of frame: with 15 px spacing the area is at least 192 px tall.
  log_area_->setMinimumHeight(QFontMetrics(log_font()).lineSpacing() * kLogAreaLines + 12);
  QGroupBox* frame = headed_frame("运行日志", log_area_);
  // headed_frame has just replaced the log font with the ordinary font, so the monospace font is
  // set again.
  log_area_->setFont(log_font());
  return frame;
}

QWidget* ConsoleWindow::build_description() {
  auto* description = new QLabel(text_of(settings_.description));
  description->setObjectName("description");
  description->setFont(small_font());
  description->setWordWrap(true);
  description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A fixed width with word wrap makes long text wrap at 780 px instead of widening the 900 px
  // window.
  description->setFixedWidth(kDescriptionWidth);
  return description;
}

QWidget* ConsoleWindow::build_bottom_links() {
  auto* bottom = new QWidget;
  auto* layout = new QHBoxLayout(bottom);
  layout->setContentsMargins(kBottomColumnGap, 0, kBottomColumnGap, 0);
  layout->setSpacing(kBottomColumnGap);
  // The image paths are relative to the resource folder; a missing image falls back to a text
  // link.
  layout->addWidget(build_link_column("statics/img/j.png", "技术支持", "support",
                                      [this] { show_support_contact(); }));
  layout->addWidget(build_link_column("statics/img/k.png", "开源地址", "source",
                                      [this] { open_source_address(); }));
  layout->addStretch(1);
  return bottom;
}

QWidget* ConsoleWindow::build_link_column(const char* image_file, const char* caption,
                                          const char* object_name, std::function<void()> action) {
  const QPixmap image = load_console_image(image_file);
  ClickableLabel* link = nullptr;
  // When the image is null, the caption becomes a blue text link; otherwise the picture is the
  // link. The caption label below is added in both cases.
  if (image.isNull()) {
    link = new ClickableLabel(QString::fromUtf8(caption), true, std::move(action));
    // The suffixes "_link" and "_image" let the two forms be told apart by object name.
    link->setObjectName(QString::fromUtf8(object_name) + "_link");
  } else {
    link = new ClickableLabel(QString(), false, std::move(action));
    link->setPixmap(image);
    link->setObjectName(QString::fromUtf8(object_name) + "_image");
  }
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(link, 0, Qt::AlignHCenter);
  auto* label = new QLabel(QString::fromUtf8(caption));
  label->setObjectName(QString::fromUtf8(object_name) + "_caption");
  layout->addWidget(label, 0, Qt::AlignHCenter);
  return column;
}

// drain_log_queue returns everything waiting. An empty result makes append_log return without
// touching the area.
void ConsoleWindow::pump_log() { append_log(common::drain_log_queue()); }

void ConsoleWindow::append_log(const std::deque<std::string>& pieces) {
  if (pieces.empty()) return;
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  // Each appended paragraph already ends a line, so the last line end is not doubled.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  // appendPlainText starts a new paragraph. Pieces "a\n" and "b\n" join to "a\nb", giving two
  // lines and no empty one.
  log_area_->appendPlainText(text_of(text));
  QScrollBar* scroll_bar = log_area_->verticalScrollBar();
  // Jumping to the scroll maximum after each append keeps the newest line in view.
  scroll_bar->setValue(scroll_bar->maximum());
}

void ConsoleWindow::sign_in() {
  // Only the username is trimmed; the password is taken exactly as typed.
  const std::string username = username_entry_->text().trimmed().toStdString();
  const SignInOutcome outcome = sign_in_operator(username, password_entry_->text().toStdString());
  if (!outcome.ok) {
    QMessageBox::critical(this, text_of(outcome.error_title), text_of(outcome.error_text));
    return;
  }
  // The callback is optional; an empty std::function is skipped.
  if (settings_.operator_changed) settings_.operator_changed(outcome.operator_record);
  status_label_->setText(text_of("登录用户: " + username));
  fill_model_choices();
  sign_in_button_->setEnabled(false);
  sign_out_button_->setEnabled(true);
  // The teacher data loads synchronously on the GUI thread, after the controls have switched to
  // the signed-in state.
  data_manager::load_teacher_data_to_memory(username);
}

void ConsoleWindow::fill_model_choices() {
  const TextModelChoices choices = text_model_choices();
  // With no models, the box keeps its old entries and stays disabled.
  if (choices.models.empty()) return;
  // The configured current model wins; without one, the first listed model is used.
  const std::string selected = choices.current.empty() ? choices.models.front() : choices.current;
  {
    // The choices are replaced silently; the selection below is applied exactly once.
    const QSignalBlocker blocker(model_box_);
    model_box_->clear();
    for (const std::string& model : choices.models) model_box_->addItem(text_of(model));
    const int index = model_box_->findText(text_of(selected), Qt::MatchExactly);
    // findText gives -1 for a model absent from the list, which leaves no current item.
    model_box_->setCurrentIndex(index);
    // A configured model missing from the list is still shown as the selection.
    model_box_->setPlaceholderText(index < 0 ? text_of(selected) : QString());
  }
  model_box_->setEnabled(true);
  // The single switch happens after the blocker is released. Without the blocker, adding the first
  // item would already have switched to models.front().
  switch_text_model(selected);
}

void ConsoleWindow::sign_out() {
  // A default-constructed Json, which is null, tells the listener that no operator is signed in.
  if (settings_.operator_changed) settings_.operator_changed(common::Json());
  status_label_->setText(QString::fromUtf8("未登录"));
  // The box keeps its entries while disabled; the next sign-in refills it.
  model_box_->setEnabled(false);
  sign_in_button_->setEnabled(true);
  sign_out_button_->setEnabled(false);
  common::log_line("👋 GUI 已退出登录");
}

void ConsoleWindow::show_support_contact() {
  QMessageBox::information(this, QString::fromUtf8("技术支持"), text_of(settings_.support_contact));
}

void ConsoleWindow::open_source_address() {
  // An empty source address only logs a warning naming the CONSOLE_SOURCE_URL setting.
  if (settings_.source_url.empty()) {
    common::log_line("⚠️ 未设置开源地址 (CONSOLE_SOURCE_URL)");
    return;
  }
  open_in_browser(settings_.source_url);
}

void ConsoleWindow::closeEvent(QCloseEvent* event) {
  const auto answer = QMessageBox::question(this, QString::fromUtf8("退出"),
                                            QString::fromUtf8("确定要停止服务吗？"),
                                            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
  if (answer != QMessageBox::Ok) {
    event->ignore();
    return;
  }
  event->accept();
  // The pump is stopped before stop_service runs, so no further log ticks fire while the service
  // shuts down.
  log_timer_->stop();
  if (settings_.stop_service) settings_.stop_service();
}

}  // namespace console
