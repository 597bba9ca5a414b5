#include "console/desktop_console.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <exception>

#include "console/console_window.h"

namespace console {

namespace {

QString text_of(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void ensure_application() {
  if (QApplication::instance() != nullptr) return;
  // The application object lives until the process ends, which never returns through main.
  static int argument_count = 1;
  static char program_name[] = "classroom-server";
  static char* arguments[] = {program_name, nullptr};
  new QApplication(argument_count, arguments);
  // The process ends only through the confirmed close or a stop signal, never because a dialog
  // was the last window to close.
  QApplication::setQuitOnLastWindowClosed(false);
}

PortDialogResult ask_port(unsigned short occupied_port) {
  try {
    ensure_application();
    const QString prompt = text_of("端口 " + std::to_string(occupied_port) +
                                   " 已被占用，请输入自定义端口（例如 8080）:");
    bool accepted = false;
    const int port =
        QInputDialog::getInt(nullptr, text_of("端口选择"), prompt, 8080, 1024, 65535, 1, &accepted);
    if (!accepted) return {PortAnswer::cancelled};
    return {PortAnswer::entered, static_cast<unsigned short>(port)};
  } catch (const std::exception& error) {
    return {PortAnswer::failed, 0, error.what()};
  }
}

void run_console(const ConsoleSettings& settings) {
  ensure_application();
  QApplication::setQuitOnLastWindowClosed(false);
  ConsoleWindow window(settings);
  window.show();
  QApplication::exec();
}

void quit_console() {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return;
  // exit() rather than quit(): quitting first asks every window to close, and the console's
  // window would ask the operator to confirm a stop that is already decided.
  QMetaObject::invokeMethod(
      application, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void show_error_box(const std::string& title, const std::string& text) {
  try {
    ensure_application();
    QMessageBox::critical(nullptr, text_of(title), text_of(text));
  } catch (const std::exception&) {
  }
}

const ConsoleFunctions& console_functions() {
  static const ConsoleFunctions functions{ensure_application, ask_port, run_console, quit_console,
                                          show_error_box};
  return functions;
}

}  // namespace console

const console::ConsoleFunctions* classroom_console_functions() {
  return &console::console_functions();
}
