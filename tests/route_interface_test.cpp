// Which interfaces count as a VPN's tunnel, from a table: the names and flags Linux gives, the
// types and driver names Windows gives, and the look-alikes that must not count.
#include <gtest/gtest.h>

#include "detect/net/route_interface.h"
#include "detect/net/udp_socket.h"

namespace zelvo {
namespace {

TEST(RouteInterface, WhichInterfacesAreTunnels) {
  struct Case {
    NetworkInterface link;
    bool tunnel;
  };
  const Case cases[] = {
      // Linux: the names VPN software gives its devices, whatever their flags.
      {{"tun0", "", 0, false}, true},
      {{"tun0", "", 0, true}, true},
      {{"tap1", "", 0, false}, true},
      {{"wg0", "", 0, true}, true},
      {{"ppp0", "", 0, true}, true},
      {{"WG-home", "", 0, false}, true},
      // Freely named tun and WireGuard devices are point-to-point.
      {{"tailscale0", "", 0, true}, true},
      {{"nordlynx", "", 0, true}, true},
      // The ordinary links, and a cellular modem's raw-IP link whose one peer is the carrier.
      {{"eth0", "", 0, false}, false},
      {{"wlp3s0", "", 0, false}, false},
      {{"lo", "", 0, false}, false},
      {{"br-lan", "", 0, false}, false},
      {{"wwan0", "", 0, true}, false},
      {{"wwp0s20f0u6", "", 0, true}, false},
      {{"rmnet_data0", "", 0, true}, false},
      {{"", "", 0, false}, false},
      // Windows: the adapter's type (PPP 23, proprietary virtual 53, tunnel 131) or its driver.
      {{"Dial-up", "WAN Miniport (PPPOE)", 23, false}, true},
      {{"wg-office", "WireGuard Tunnel", 53, false}, true},
      {{"OpenVPN Wintun", "Wintun Userspace Tunnel", 53, false}, true},
      {{"Teredo", "Teredo Tunneling Pseudo-Interface", 131, false}, true},
      {{"Local Area Connection 2", "TAP-Windows Adapter V9", 6, false}, true},
      {{"Ethernet 3", "OpenVPN Data Channel Offload", 6, false}, true},
      {{"Ethernet", "Intel(R) Ethernet Connection I219-V", 6, false}, false},
      {{"Wi-Fi", "Intel(R) Wi-Fi 6 AX201 160MHz", 71, false}, false},
      {{"vEthernet (Default Switch)", "Hyper-V Virtual Ethernet Adapter", 6, false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link.name + " / " + c.link.description);
    EXPECT_EQ(isTunnel(c.link), c.tunnel);
  }
}

// Loopback leaves by the loopback interface, which is no tunnel; nothing is sent.
TEST(RouteInterface, LoopbackIsNoTunnel) {
  const Endpoint loopback{IpAddress::v4({127, 0, 0, 1}), 3478};
  auto link = interfaceToward(loopback);
  ASSERT_TRUE(link.ok()) << link.error().message();
  EXPECT_FALSE(link->name.empty());
  EXPECT_FALSE(isTunnel(*link)) << link->name;
}

}  // namespace
}  // namespace zelvo
