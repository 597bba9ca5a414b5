// Holds many keep-alive connections to a loopback HTTP server for the benchmarks.
//
// Each connection sends one GET. In the default mode the connections then stay open and idle
// once their first answer has arrived (the idle-client load). With --repeat every answer is
// followed at once by the next request on the same connection, so that a slow route stays
// occupied for as long as the tool runs. The tool runs until SIGTERM or SIGINT and then prints
// one summary line.
//
// Usage: hold_connections --port P --count N --path /x [--repeat] [--ready-file F]
//   --ready-file  written once every connection is open and has sent its request and, without
//                 --repeat, once every first answer has arrived.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void request_stop(int) { stop_requested = 1; }

struct Options {
  int port = 0;
  int count = 0;
  std::string path = "/";
  bool repeat = false;
  std::string ready_file;
};

struct Connection {
  int socket = -1;
  std::string received;
  long answers = 0;
};

struct Totals {
  long answers = 0;
  long failed_answers = 0;  // answers whose status was not 200
  long closed_by_server = 0;
  long reconnects = 0;
};

void print_usage() {
  std::fprintf(stderr,
               "usage: hold_connections --port P --count N --path /x [--repeat] "
               "[--ready-file F]\n");
}

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int index = 1; index < argc; ++index) {
    const std::string name = argv[index];
    const bool has_value = index + 1 < argc;
    if (name == "--repeat") {
      options.repeat = true;
    } else if (name == "--port" && has_value) {
      options.port = std::atoi(argv[++index]);
    } else if (name == "--count" && has_value) {
      options.count = std::atoi(argv[++index]);
    } else if (name == "--path" && has_value) {
      options.path = argv[++index];
    } else if (name == "--ready-file" && has_value) {
      options.ready_file = argv[++index];
    } else {
      return std::nullopt;
    }
  }
  if (options.port <= 0 || options.port > 65535 || options.count <= 0) return std::nullopt;
  return options;
}

std::string lower_case(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char letter) { return static_cast<char>(std::tolower(letter)); });
  return text;
}

// A blocking connection to 127.0.0.1:port, or -1.
int open_connection(int port) {
  const int handle = ::socket(AF_INET, SOCK_STREAM, 0);
  if (handle < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(handle);
    return -1;
  }
  return handle;
}

bool send_request(int handle, const std::string& path) {
  const std::string request = "GET " + path +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n"
                              "User-Agent: hold_connections\r\n\r\n";
  std::size_t sent = 0;
  while (sent < request.size()) {
    const ssize_t written = ::send(handle, request.data() + sent, request.size() - sent, 0);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    sent += static_cast<std::size_t>(written);
  }
  return true;
}

// The length of the first whole answer at the front of `data`, or nothing while it is
// incomplete. Sets `status_ok` to whether its status is 200.
std::optional<std::size_t> whole_answer_length(const std::string& data, bool& status_ok) {
  const std::size_t header_end = data.find("\r\n\r\n");
  if (header_end == std::string::npos) return std::nullopt;
  const std::string header = lower_case(data.substr(0, header_end + 2));
  status_ok = header.rfind("http/1.1 200", 0) == 0 || header.rfind("http/1.0 200", 0) == 0;
  const std::size_t body_start = header_end + 4;
  if (header.find("\r\ntransfer-encoding: chunked\r\n") != std::string::npos) {
    const std::size_t last_chunk = data.find("\r\n0\r\n\r\n", header_end);
    if (last_chunk == std::string::npos) return std::nullopt;
    return last_chunk + 7;
  }
  const std::size_t length_field = header.find("\r\ncontent-length:");
  if (length_field == std::string::npos) return body_start;
  const std::size_t body_length = std::strtoull(
      header.c_str() + length_field + std::strlen("\r\ncontent-length:"), nullptr, 10);
  if (data.size() < body_start + body_length) return std::nullopt;
  return body_start + body_length;
}

// Takes every whole answer off the connection's buffer; with `repeat` asks again each time.
bool take_answers(Connection& connection, const Options& options, Totals& totals) {
  bool status_ok = false;
  while (auto length = whole_answer_length(connection.received, status_ok)) {
    connection.received.erase(0, *length);
    ++connection.answers;
    ++totals.answers;
    if (!status_ok) ++totals.failed_answers;
    if (options.repeat && !send_request(connection.socket, options.path)) return false;
  }
  return true;
}

// Reads what is waiting; false when the server closed the connection.
bool read_available(Connection& connection) {
  char buffer[16384];
  const ssize_t count = ::recv(connection.socket, buffer, sizeof(buffer), MSG_DONTWAIT);
  if (count > 0) {
    connection.received.append(buffer, static_cast<std::size_t>(count));
    return true;
  }
  if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
  return false;
}

void write_ready_file(const std::string& path) {
  if (path.empty()) return;
  const std::string partial = path + ".partial";
  {
    std::ofstream file(partial);
    file << "ready\n";
  }
  std::rename(partial.c_str(), path.c_str());
}

bool everyone_answered(const std::vector<Connection>& connections) {
  return std::all_of(connections.begin(), connections.end(),
                     [](const Connection& connection) { return connection.answers > 0; });
}

// Replaces a connection the server closed (only with --repeat, where the load must stay on).
bool reopen(Connection& connection, const Options& options, Totals& totals) {
  ::close(connection.socket);
  connection.received.clear();
  connection.socket = open_connection(options.port);
  if (connection.socket < 0 || !send_request(connection.socket, options.path)) return false;
  ++totals.reconnects;
  return true;
}

// Serves the connections until a stop signal; false on a failure that ends the load.
bool hold(std::vector<Connection>& connections, const Options& options, Totals& totals) {
  std::vector<pollfd> watched(connections.size());
  bool ready = options.repeat;
  if (ready) write_ready_file(options.ready_file);
  while (!stop_requested) {
    for (std::size_t index = 0; index < connections.size(); ++index) {
      watched[index] = {connections[index].socket, POLLIN, 0};
    }
    const int events = ::poll(watched.data(), watched.size(), 200);
    if (events < 0 && errno != EINTR) return false;
    for (std::size_t index = 0; events > 0 && index < connections.size(); ++index) {
      if (watched[index].revents == 0 || watched[index].fd < 0) continue;
      Connection& connection = connections[index];
      const bool open = read_available(connection);
      if (!take_answers(connection, options, totals)) return false;
      if (open) continue;
      ++totals.closed_by_server;
      if (options.repeat) {
        if (!reopen(connection, options, totals)) return false;
      } else {
        ::close(connection.socket);
        connection.socket = -1;
      }
    }
    if (!ready && everyone_answered(connections)) {
      ready = true;
      write_ready_file(options.ready_file);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse_options(argc, argv);
  if (!options) {
    print_usage();
    return 2;
  }
  std::signal(SIGTERM, request_stop);
  std::signal(SIGINT, request_stop);
  std::signal(SIGPIPE, SIG_IGN);

  std::vector<Connection> connections(static_cast<std::size_t>(options->count));
  for (Connection& connection : connections) {
    connection.socket = open_connection(options->port);
    if (connection.socket < 0 || !send_request(connection.socket, options->path)) {
      std::fprintf(stderr, "hold_connections: cannot open connection: %s\n", std::strerror(errno));
      return 1;
    }
  }

  Totals totals;
  const bool held = hold(connections, *options, totals);
  for (Connection& connection : connections) {
    if (connection.socket >= 0) ::close(connection.socket);
  }
  std::printf(
      "hold_connections: connections=%d answers=%ld failed_answers=%ld "
      "closed_by_server=%ld reconnects=%ld\n",
      options->count, totals.answers, totals.failed_answers, totals.closed_by_server,
      totals.reconnects);
  return held ? 0 : 1;
}
