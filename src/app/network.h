#pragma once
// The local network as the start-up sees it: this computer's addresses, whether a port is taken,
// and the address students type into their browsers.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The text that stands for every address when discovery fails.
inline constexpr const char* kUnknownAddress = "无法获取 IP";

// This computer's IPv4 addresses other than 127.x, in name-resolution order; when there are none,
// the local address of a UDP socket connected to the discovery address; when that fails too, the
// single text kUnknownAddress. Never empty.
std::vector<std::string> get_local_ips();

// The address list from the host name's addresses and a probe for the fallback: loopback entries
// dropped; when none remain, the probe's answer; when it has none, kUnknownAddress.
std::vector<std::string> choose_local_ips(const std::vector<std::string>& host_addresses,
                                          const std::function<std::optional<std::string>()>& probe);

// The local address a UDP socket gets when connected to `discovery` ("host" or "host:port",
// port 80 when absent). Sends no packet. Nothing when any step fails.
std::optional<std::string> probe_local_address(const std::string& discovery);

// The discovery address setting DISCOVERY_ADDRESS, by default a public resolver at port 80.
std::string discovery_address();

// True when a TCP connection to the local host at `port` is accepted.
bool is_port_in_use(unsigned short port);

// "http://{ip}" for port 80, otherwise "http://{ip}:{port}".
std::string generate_access_url(const std::string& ip, unsigned short port);

}  // namespace app
