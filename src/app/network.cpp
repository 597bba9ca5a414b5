/*
 * Finds the addresses students can reach this computer at, checks whether a local port already has
 * a listener, and formats the access URL. get_local_ips resolves the host name to IPv4 addresses
 * and hands them to choose_local_ips. A probe of the discovery address is passed along as the
 * fallback, and it runs only when every resolved address is loopback. Any exception on the way
 * becomes the single kUnknownAddress entry.
 */
#include "app/network.h"

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/host_name.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>

#include "common/settings.h"
#include "common/text.h"

namespace app {

namespace asio = boost::asio;

namespace {

// Used when the DISCOVERY_ADDRESS setting is absent; only the route towards it matters, since the
// probe sends nothing.
constexpr const char* kDefaultDiscoveryAddress = "223.5.5.5:80";

// Every IPv4 address the host name resolves to, in resolution order, without repeats.
std::vector<std::string> host_name_addresses() {
  asio::io_context context;
  asio::ip::tcp::resolver resolver(context);
  boost::system::error_code error;
  const std::string host = asio::ip::host_name(error);
  // A failed lookup gives an empty list instead of throwing, so choose_local_ips falls through to
  // the probe.
  if (error) return {};
  auto results = resolver.resolve(asio::ip::tcp::v4(), host, "", error);
  if (error) return {};
  std::vector<std::string> addresses;
  for (const auto& entry : results) {
    std::string text = entry.endpoint().address().to_string();
    if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) {
      addresses.push_back(std::move(text));
    }
  }
  return addresses;
}

}  // namespace

std::vector<std::string> choose_local_ips(
    const std::vector<std::string>& host_addresses,
    const std::function<std::optional<std::string>()>& probe) {
  std::vector<std::string> chosen;
  for (const auto& address : host_addresses) {
    if (!common::starts_with(address, "127.")) chosen.push_back(address);
  }
  if (!chosen.empty()) return chosen;
  if (auto probed = probe()) return {*probed};
  return {kUnknownAddress};
}

std::optional<std::string> probe_local_address(const std::string& discovery) {
  std::string host = discovery;
  std::string port = "80";
  // Splits at the last colon, so "host:53" gives port "53", while a bare "host" keeps port 80.
  const auto colon = discovery.rfind(':');
  if (colon != std::string::npos) {
    host = discovery.substr(0, colon);
    port = discovery.substr(colon + 1);
  }
  try {
    asio::io_context context;
    asio::ip::udp::resolver resolver(context);
    auto results = resolver.resolve(asio::ip::udp::v4(), host, port);
    if (results.empty()) return std::nullopt;
    asio::ip::udp::socket socket(context, asio::ip::udp::v4());
    // Connecting a UDP socket sends no packet; it only makes the system choose the outgoing
    // interface, whose address local_endpoint then reports.
    socket.connect(results.begin()->endpoint());
    return socket.local_endpoint().address().to_string();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string discovery_address() {
  return common::setting("DISCOVERY_ADDRESS").value_or(kDefaultDiscoveryAddress);
}

std::vector<std::string> get_local_ips() {
  try {
    const std::string discovery = discovery_address();
    return choose_local_ips(host_name_addresses(),
                            [&discovery] { return probe_local_address(discovery); });
  } catch (const std::exception&) {
    return {kUnknownAddress};
  }
}

bool is_port_in_use(unsigned short port) {
  asio::io_context context;
  asio::ip::tcp::socket socket(context);
  boost::system::error_code connect_error;
  // Any connect failure, refused or otherwise, counts as a free port; the close error is ignored.
  socket.connect({asio::ip::address_v4::loopback(), port}, connect_error);
  boost::system::error_code close_error;
  socket.close(close_error);
  return !connect_error;
}

std::string generate_access_url(const std::string& ip, unsigned short port) {
  if (port == 80) return "http://" + ip;
  return "http://" + ip + ":" + std::to_string(port);
}

}  // namespace app
