#pragma once
// A classroom-server process for API tests: started from the built binary with a fresh
// temporary base folder, a free port and test settings; stopped by signal; its output captured.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace test_support {

// The teacher password that every started server's default store gets.
inline constexpr const char* kDefaultTeacherPassword = "135790";

// How a process ended: a normal exit with its status, or the signal that killed it.
struct ProcessEnd {
  bool exited = false;
  int status = -1;  // exit status when `exited`
  int signal = 0;   // the killing signal otherwise
};

class ServerProcess {
 public:
  // Makes the temporary folders (the base folder starts empty) and picks a free port. Nothing
  // runs until start().
  ServerProcess();
  // Kills a process still running (SIGKILL) and removes every temporary folder.
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Sets (or, with nothing, removes) an environment variable of the process; before start().
  void set_environment(const std::string& name, std::optional<std::string> value);

  // Runs this executable instead of the built server binary (a copy, say); before start().
  void set_binary(const std::filesystem::path& binary) { binary_ = binary; }

  // Starts the binary in the base folder. Gives true once the port accepts connections, false
  // when the process ended first or `timeout` passed.
  bool start(std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // Sends the signal and waits for the end. Nothing when it has not ended within `timeout`.
  std::optional<ProcessEnd> stop(int signal_number,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // Waits for the process to end by itself. Nothing when it is still running after `timeout`.
  std::optional<ProcessEnd> wait_for_end(std::chrono::milliseconds timeout);

  bool running();
  unsigned short port() const { return port_; }
  // The base folder (CLASSROOM_HOME).
  const std::filesystem::path& home() const { return home_; }
  // A private temporary folder beside the base folder, outside everything the server serves.
  const std::filesystem::path& outside() const { return root_; }
  // Everything the process wrote to standard output and standard error so far.
  std::string output() const;

 private:
  std::filesystem::path root_;
  std::filesystem::path home_;
  std::filesystem::path binary_ = CLASSROOM_SERVER_BINARY;
  unsigned short port_ = 0;
  pid_t pid_ = -1;
  std::optional<ProcessEnd> end_;
  std::map<std::string, std::optional<std::string>> environment_;
};

// A TCP port on 127.0.0.1 that nothing listens on right now.
unsigned short free_port();

// True when a connection to 127.0.0.1:port is accepted.
bool port_accepts(unsigned short port);

// The whole content of a file, or empty when it cannot be read.
std::string read_text_file(const std::filesystem::path& path);

// Writes the text to the file, making its folder.
void write_text_file(const std::filesystem::path& path, const std::string& text);

}  // namespace test_support
