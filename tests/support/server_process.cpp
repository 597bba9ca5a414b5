/*
 * Runs the server binary as a child process for tests and tracks when it ends. The constructor
 * makes a private temporary root with a home folder inside, picks a loopback port and fills a
 * table of environment overrides, which set_environment can change until start. start forks, sends
 * the child's output to a file under the root and runs the binary. running, wait_for_end and stop
 * all learn of the child's end through the non-blocking waitpid in running, which records the end
 * once in end_. The destructor kills a child that is still running and deletes the whole root.
 */
#include "support/server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

// The test process's own environment, which child_environment copies for the child.
extern char** environ;

namespace test_support {

namespace fs = std::filesystem;
namespace asio = boost::asio;

namespace {

// mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the pattern must be a
// writable string; failure throws.
fs::path make_temporary_root() {
  std::string pattern = (fs::temp_directory_path() / "classroom-api-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// A normal exit records its exit code, and a kill records the terminating signal. Any other status
// leaves exited false, status -1 and signal 0.
ProcessEnd process_end(int wait_status) {
  ProcessEnd end;
  if (WIFEXITED(wait_status)) {
    end.exited = true;
    end.status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    end.signal = WTERMSIG(wait_status);
  }
  return end;
}

// "NAME=value" texts: the test's own environment with the overrides applied.
std::vector<std::string> child_environment(
    const std::map<std::string, std::optional<std::string>>& overrides) {
  // An inherited entry is dropped whenever its name has an override of any kind. Then only the
  // overrides that hold a value are appended, so a nullopt override removes the variable from the
  // child.
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (overrides.count(name) == 0) entries.push_back(text);
  }
  for (const auto& [name, value] : overrides) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

}  // namespace

unsigned short free_port() {
  asio::io_context context;
  // Binding to port 0 lets the OS choose a port. The acceptor closes on return, so the port is
  // free only at the time of the call.
  asio::ip::tcp::acceptor acceptor(context, {asio::ip::address_v4::loopback(), 0});
  return acceptor.local_endpoint().port();
}

bool port_accepts(unsigned short port) {
  asio::io_context context;
  asio::ip::tcp::socket socket(context);
  boost::system::error_code error;
  // A refused connection sets error instead of throwing.
  socket.connect({asio::ip::address_v4::loopback(), port}, error);
  return !error;
}

// A file that cannot be opened gives an empty string.
std::string read_text_file(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream content;
  content << stream.rdbuf();
  return content.str();
}

void write_text_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << text;
}

// home_ is built from root_, which is declared before it. The port is chosen once here, so it
// stays the same when the server is restarted. SECRET_KEY set to nullopt keeps any value of it in
// the test's own environment out of the child.
ServerProcess::ServerProcess() : root_(make_temporary_root()), home_(root_ / "home") {
  fs::create_directories(home_);
  port_ = free_port();
  environment_ = {
      {"CLASSROOM_HOME", home_.string()},
      {"CLASSROOM_RESOURCES", CLASSROOM_SOURCE_DIR},
      {"CLASSROOM_PORT", std::to_string(port_)},
      {"CLASSROOM_NO_GUI", "1"},
      {"PASSWORD_HASH_ITERATIONS", "1000"},
      {"DISCOVERY_ADDRESS", "127.0.0.1"},
      {"DEFAULT_TEACHER_PASSWORD", kDefaultTeacherPassword},
      {"SECRET_KEY", std::nullopt},
  };
}

// Removal errors go into error, so the destructor does not throw if the folder is partly gone.
ServerProcess::~ServerProcess() {
  if (running()) stop(SIGKILL, std::chrono::seconds(10));
  std::error_code error;
  fs::remove_all(root_, error);
}

void ServerProcess::set_environment(const std::string& name, std::optional<std::string> value) {
  environment_[name] = std::move(value);
}

bool ServerProcess::start(std::chrono::milliseconds timeout) {
  // The environment array, binary path and output name are all built before fork, so the child
  // only has to make system calls. The char* pointers stay valid because the strings they point
  // into outlive execve.
  const std::vector<std::string> entries = child_environment(environment_);
  std::vector<char*> environment_pointers;
  for (const auto& entry : entries)
    environment_pointers.push_back(const_cast<char*>(entry.c_str()));
  environment_pointers.push_back(nullptr);
  const std::string binary = binary_.string();
  const std::string output_file = (root_ / "output.txt").string();
  char* arguments[] = {const_cast<char*>(binary.c_str()), nullptr};

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Clears any signal mask inherited from the test process, so signals sent by stop reach the
    // server.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Output is appended, so after a restart output() shows the text of every run. If the file
    // cannot be opened, the home folder cannot be entered, or execve fails, the child exits with
    // status 127.
    const int output = open(output_file.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (output < 0 || chdir(home_.c_str()) != 0) _exit(127);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    close(output);
    execve(binary.c_str(), arguments, environment_pointers.data());
    _exit(127);
  }
  // Forgets the previous child's end; otherwise running would report false at once.
  end_.reset();

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Polls every 20 ms. A child that has already ended makes start return false right away instead
  // of waiting out the timeout.
  while (std::chrono::steady_clock::now() < deadline) {
    if (!running()) return false;
    if (port_accepts(port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Returns false before any start and once end_ is set. waitpid with WNOHANG returns 0 while the
// child lives and its pid once it has ended, when the end is stored. Any other result also counts
// as not running.
bool ServerProcess::running() {
  if (pid_ <= 0 || end_) return false;
  int wait_status = 0;
  const pid_t result = waitpid(pid_, &wait_status, WNOHANG);
  if (result == pid_) {
    end_ = process_end(wait_status);
    return false;
  }
  return result == 0;
}

// Returns end_ as soon as running reports false; this is nullopt if the process was never started.
std::optional<ProcessEnd> ServerProcess::wait_for_end(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return end_;
}

std::optional<ProcessEnd> ServerProcess::stop(int signal_number,
                                              std::chrono::milliseconds timeout) {
  // The signal goes only to a child that is still running, so stopping a child that has already
  // ended just returns its recorded end.
  if (running()) kill(pid_, signal_number);
  return wait_for_end(timeout);
}

std::string ServerProcess::output() const { return read_text_file(root_ / "output.txt"); }

}  // namespace test_support
