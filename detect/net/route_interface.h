// The interface the route toward a server leaves by, and whether it is a VPN's tunnel: then the
// NAT a run measures is the one at the tunnel's far end, not the local router's. The interface is
// the one holding the route's source address in the interface list (local_addresses.h); only
// Windows has a routing table to ask besides (GetBestInterfaceEx, in its own file). The judgement
// below is portable, so its rules are tested everywhere.
#pragma once

#include <cstdint>
#include <optional>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"
#include "detect/net/local_addresses.h"

namespace zelvo {

// The interface datagrams to `destination` would leave by. Nothing is sent.
Result<NetworkInterface> interfaceToward(const Endpoint& destination);

// The routing table's interface index toward `destination` (an IPv4 index for an IPv4 one), where
// the platform offers one: for a source address no interface lists.
std::optional<std::uint32_t> routeTableIndex(const Endpoint& destination);

// A tunnel whose far end is another network's exit: a tun, tap, wg or ppp interface on Linux
// (ppp also for PPPoE dialled on this host: there is no local router on that path either), any
// point-to-point link but a cellular modem's, and on Windows a PPP, tunnel or proprietary
// virtual adapter (Wintun's type) or one whose driver is Wintun, TAP, WireGuard or OpenVPN's.
bool isTunnel(const NetworkInterface& link);

}  // namespace zelvo
