// A stand-in chat-completions service for the AI pool benchmark: answers every POST on
// 127.0.0.1 with a small generated page after a fixed delay, one thread per connection, so that
// page generations stay open as long as a slow model would keep them.
//
// Usage: slow_model --port-file F --delay-seconds N
//   Listens on a free loopback port and writes it to F; runs until SIGTERM or SIGINT. Each
//   answer's arrival is counted in F.held (requests held right now) for the benchmark to read.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::atomic<int> held{0};
std::string held_file;
std::mutex held_file_mutex;

void publish_held() {
  std::lock_guard<std::mutex> lock(held_file_mutex);
  std::ofstream(held_file, std::ios::trunc) << held.load() << "\n";
}

// Reads one request (headers, then Content-Length bytes of body); false when the peer is gone.
bool read_request(int socket) {
  std::string data;
  char buffer[65536];
  std::size_t header_end = std::string::npos;
  std::size_t body_length = 0;
  while (true) {
    if (header_end == std::string::npos) {
      header_end = data.find("\r\n\r\n");
      if (header_end != std::string::npos) {
        const auto field = data.find("Content-Length:");
        const auto lower = data.find("content-length:");
        const auto at = field != std::string::npos ? field : lower;
        if (at != std::string::npos && at < header_end) {
          body_length = std::strtoul(data.c_str() + at + 15, nullptr, 10);
        }
      }
    }
    if (header_end != std::string::npos && data.size() >= header_end + 4 + body_length) {
      return true;
    }
    const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
    if (count <= 0) return false;
    data.append(buffer, static_cast<std::size_t>(count));
  }
}

void serve(int socket, int delay_seconds) {
  if (read_request(socket)) {
    ++held;
    publish_held();
    std::this_thread::sleep_for(std::chrono::seconds(delay_seconds));
    const std::string body =
        R"({"choices":[{"message":{"role":"assistant","content":"<!DOCTYPE html><html><body>bench</body></html>"}}]})";
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    ::send(socket, answer.data(), answer.size(), MSG_NOSIGNAL);
    --held;
    publish_held();
  }
  ::close(socket);
}

}  // namespace

int main(int argc, char** argv) {
  std::string port_file;
  int delay_seconds = 20;
  for (int index = 1; index + 1 < argc; index += 2) {
    const std::string option = argv[index];
    if (option == "--port-file") port_file = argv[index + 1];
    if (option == "--delay-seconds") delay_seconds = std::atoi(argv[index + 1]);
  }
  if (port_file.empty()) return 2;
  held_file = port_file + ".held";
  publish_held();

  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 128) != 0) {
    return 2;
  }
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::ofstream(port_file, std::ios::trunc) << ntohs(address.sin_port) << "\n";

  std::signal(SIGTERM, [](int) { std::_Exit(0); });
  std::signal(SIGINT, [](int) { std::_Exit(0); });
  while (true) {
    const int socket = ::accept(listener, nullptr, nullptr);
    if (socket < 0) continue;
    std::thread(serve, socket, delay_seconds).detach();
  }
}
