/*
 * Decides whether this process can show the desktop console by probing the display servers named
 * in the environment. A Wayland name or an X DISPLAY value becomes a DisplayEndpoint, which is
 * either a local socket path or a TCP host and port. A trial connection is then opened and closed
 * at once, and nothing is sent. test_window_facility adds the build flag, CLASSROOM_NO_GUI and
 * desktop_console() to that probe, and desktop_window_available caches the answer so the probe
 * runs only once.
 */
#include "app/window_facility.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/console_module.h"
#include "common/text.h"

namespace app {

namespace {

// An X server on a TCP host listens on 6000 plus its display number, so "host:2" maps to port
// 6002.
constexpr int kFirstXTcpPort = 6000;

std::string environment_text(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// The display number of ":N" or ":N.S" after the host part, or nothing.
std::optional<int> display_number(std::string_view text) {
  // Only the text before the first dot counts, so "99.0" gives 99 and the screen number is
  // ignored.
  const std::size_t dot = text.find('.');
  const std::string_view digits = text.substr(0, dot);
  // At most five digits (99999) keeps the int from overflowing. An empty text, as in "host:",
  // gives nothing.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int number = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  return number;
}

bool connect_local_socket(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An abstract socket name starts with a zero byte. The zeroed address supplies that byte, and
  // the name is copied one place further on.
  const std::size_t offset = abstract ? 1 : 0;
  // `>=` leaves at least one zero byte after a filesystem path. A name that is too long is refused
  // rather than cut short.
  if (path.size() + offset >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  // The length covers only the bytes used, because an abstract name is read up to this length
  // rather than up to a zero byte.
  const socklen_t length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) return false;
  const bool connected =
      ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  ::close(descriptor);
  return connected;
}

bool connect_tcp(const std::string& host, unsigned short port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* results = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &results) != 0) {
    return false;
  }
  bool connected = false;
  // Tries each address the lookup returned (IPv4 or IPv6) until one accepts. A failed lookup has
  // already counted as unreachable.
  for (addrinfo* entry = results; entry != nullptr && !connected; entry = entry->ai_next) {
    const int descriptor = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, 0);
    if (descriptor < 0) continue;
    connected = ::connect(descriptor, entry->ai_addr, entry->ai_addrlen) == 0;
    ::close(descriptor);
  }
  ::freeaddrinfo(results);
  return connected;
}

bool wayland_reachable() {
  const std::string name = environment_text("WAYLAND_DISPLAY");
  if (name.empty()) return false;
  std::filesystem::path path(name);
  // A relative name such as "wayland-0" is looked up under XDG_RUNTIME_DIR. Without that directory
  // it counts as unreachable.
  if (path.is_relative()) {
    const std::string runtime = environment_text("XDG_RUNTIME_DIR");
    if (runtime.empty()) return false;
    path = std::filesystem::path(runtime) / path;
  }
  return endpoint_reachable(DisplayEndpoint{path.string()});
}

bool x_display_reachable() {
  const auto endpoint = x_display_endpoint(environment_text("DISPLAY"));
  return endpoint.has_value() && endpoint_reachable(*endpoint);
}

bool test_window_facility() {
#ifdef CLASSROOM_HAS_CONSOLE
  // Any non-empty value, even "0", turns the console off.
  if (!environment_text("CLASSROOM_NO_GUI").empty()) return false;
  return display_reachable() && desktop_console() != nullptr;
#else
  return false;
#endif
}

}  // namespace

std::optional<DisplayEndpoint> x_display_endpoint(std::string_view display) {
  // The last colon splits host from number, so any colons inside the host stay part of the host.
  const std::size_t colon = display.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string host(display.substr(0, colon));
  const auto number = display_number(display.substr(colon + 1));
  if (!number) return std::nullopt;
  if (host.empty() || host == "unix") {
    return DisplayEndpoint{"/tmp/.X11-unix/X" + std::to_string(*number)};
  }
  if (host.find('/') != std::string::npos) return std::nullopt;
  // Display numbers above 59535 would push the port past 65535.
  if (*number > 65535 - kFirstXTcpPort) return std::nullopt;
  return DisplayEndpoint{"", host, static_cast<unsigned short>(kFirstXTcpPort + *number)};
}

bool endpoint_reachable(const DisplayEndpoint& endpoint) {
  if (!endpoint.socket_path.empty()) {
    return connect_local_socket(endpoint.socket_path, false) ||
           connect_local_socket(endpoint.socket_path, true);
  }
  return !endpoint.host.empty() && connect_tcp(endpoint.host, endpoint.port);
}

bool display_reachable() {
  // A prefix match, so the offscreen platform with options also counts, and no connection is
  // tried.
  if (common::starts_with(environment_text("QT_QPA_PLATFORM"), "offscreen")) return true;
  return wayland_reachable() || x_display_reachable();
}

bool desktop_window_available() {
  // The static is set on the first call only, so later changes to the environment are not seen.
  static const bool available = test_window_facility();
  return available;
}

}  // namespace app
