/*
 * Tests the network helpers: building the access URL, choosing addresses with a probe fallback,
 * the probe itself and the port check. choose_local_ips is handed both its address list and its
 * probe callback, so loopback filtering and fallback order are tested without real interfaces.
 */
#include "app/network.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "support/server_process.h"

namespace {

TEST(GenerateAccessUrl, LeavesOutPortEightyOnly) {
  struct Case {
    std::string ip;
    unsigned short port;
    std::string expected;
  };
  // Only port 80 is left out. 1024 and 8080 keep their suffix, and the unknown-address placeholder
  // is formatted like any other address.
  const Case cases[] = {
      {"192.168.1.20", 80, "http://192.168.1.20"},
      {"192.168.1.20", 8080, "http://192.168.1.20:8080"},
      {"10.0.0.5", 1024, "http://10.0.0.5:1024"},
      {app::kUnknownAddress, 80, std::string("http://") + app::kUnknownAddress},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(app::generate_access_url(test.ip, test.port), test.expected) << test.ip;
  }
}

TEST(ChooseLocalIps, DropsLoopbackAndKeepsOrder) {
  int probes = 0;
  const auto probe = [&probes]() -> std::optional<std::string> {
    ++probes;
    return "10.9.9.9";
  };
  EXPECT_EQ(app::choose_local_ips({"127.0.1.1", "192.168.1.7", "10.0.0.3"}, probe),
            (std::vector<std::string>{"192.168.1.7", "10.0.0.3"}));
  // Zero probes shows that the callback runs only when no usable address is left after filtering.
  EXPECT_EQ(probes, 0);
}

TEST(ChooseLocalIps, FallsBackToProbeThenUnknown) {
  const auto found = []() -> std::optional<std::string> { return "10.1.2.3"; };
  const auto failed = []() -> std::optional<std::string> { return std::nullopt; };
  EXPECT_EQ(app::choose_local_ips({"127.0.1.1"}, found), (std::vector<std::string>{"10.1.2.3"}));
  EXPECT_EQ(app::choose_local_ips({}, found), (std::vector<std::string>{"10.1.2.3"}));
  // When filtering and the probe both yield nothing, the result is a single placeholder, never an
  // empty list.
  EXPECT_EQ(app::choose_local_ips({"127.0.0.1", "127.0.1.1"}, failed),
            (std::vector<std::string>{app::kUnknownAddress}));
}

TEST(ProbeLocalAddress, UsesLoopbackDiscoveryAndFailsOnNonsense) {
  EXPECT_EQ(app::probe_local_address("127.0.0.1"), "127.0.0.1");
  // A port suffix is accepted and stripped from the result. An unresolvable host or a non-numeric
  // port yields no value.
  EXPECT_EQ(app::probe_local_address("127.0.0.1:9"), "127.0.0.1");
  EXPECT_FALSE(app::probe_local_address("no such host.invalid:80").has_value());
  EXPECT_FALSE(app::probe_local_address("127.0.0.1:notaport").has_value());
}

TEST(GetLocalIps, NeverEmpty) {
  setenv("DISCOVERY_ADDRESS", "127.0.0.1", 1);
  EXPECT_FALSE(app::get_local_ips().empty());
  unsetenv("DISCOVERY_ADDRESS");
}

TEST(IsPortInUse, TrueOnlyWhileSomethingListens) {
  boost::asio::io_context context;
  // Port 0 lets the system pick a free port.
  boost::asio::ip::tcp::acceptor acceptor(context, {boost::asio::ip::address_v4::loopback(), 0});
  const unsigned short port = acceptor.local_endpoint().port();
  EXPECT_TRUE(app::is_port_in_use(port));
  acceptor.close();
  // After close the same port must read as free.
  EXPECT_FALSE(app::is_port_in_use(port));
  EXPECT_FALSE(app::is_port_in_use(test_support::free_port()));
}

}  // namespace
