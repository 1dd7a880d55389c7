// The interface the route toward a server leaves by, and whether it is a VPN's tunnel: then the
// NAT a run measures is the one at the tunnel's far end, not the local router's. Each platform
// finds the interface in its own file (both match the route's source address against the
// interface list, getifaddrs or GetAdaptersAddresses; Windows falls back on GetBestInterfaceEx);
// the judgement below is portable, so its rules are tested everywhere.
#pragma once

#include <cstdint>
#include <string>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"

namespace zelvo {

struct NetworkInterface {
  // The kernel's name on Linux; the adapter's friendly name on Windows, as the user sees it.
  std::string name;
  // Windows only: the driver's description ("Wintun Userspace Tunnel", "TAP-Windows Adapter V9")
  // and the IANA interface type (IF_TYPE_*), 0 where the platform gives none.
  std::string description;
  std::uint32_t ifType = 0;
  // IFF_POINTOPOINT on Linux: a link with one peer and no neighbours to find.
  bool pointToPoint = false;
};

// The interface datagrams to `destination` would leave by. Nothing is sent.
Result<NetworkInterface> interfaceToward(const Endpoint& destination);

// A tunnel whose far end is another network's exit: a tun, tap, wg or ppp interface on Linux
// (ppp also for PPPoE dialled on this host: there is no local router on that path either), any
// point-to-point link but a cellular modem's, and on Windows a PPP, tunnel or proprietary
// virtual adapter (Wintun's type) or one whose driver is Wintun, TAP, WireGuard or OpenVPN's.
bool isTunnel(const NetworkInterface& link);

}  // namespace zelvo
