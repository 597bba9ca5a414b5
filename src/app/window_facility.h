#pragma once
// Whether this process can open the desktop console: decided once, before the start-up sequence,
// from CLASSROOM_NO_GUI, the build (with or without the window toolkit) and a reachable display.

#include <optional>
#include <string>
#include <string_view>

namespace app {

// Where a display server listens: a local socket path, or a TCP host and port.
struct DisplayEndpoint {
  std::string socket_path{};
  std::string host{};
  unsigned short port = 0;
};

// The X server endpoint of a DISPLAY value such as ":0", ":99.0", "unix:1" or "host:2" (TCP port
// 6000 + display number). Nothing when the value cannot be read.
std::optional<DisplayEndpoint> x_display_endpoint(std::string_view display);

// True when a connection to the endpoint is accepted; a local socket path is also tried as an
// abstract socket of the same name.
bool endpoint_reachable(const DisplayEndpoint& endpoint);

// True when the toolkit can show windows: QT_QPA_PLATFORM asks for the offscreen platform, or
// the Wayland or X display named by the environment accepts a connection.
bool display_reachable();

// True when the build has the console, CLASSROOM_NO_GUI is unset or empty, and a display is
// reachable. Tested on the first call only; later calls give the same answer.
bool desktop_window_available();

}  // namespace app
