// The IPv4 default gateway: where NAT-PMP, PCP and the preferred UPnP device are looked for. Each
// platform finds it in its own file (default_gateway_posix.cpp reads the kernel's routing table,
// default_gateway_windows.cpp asks the IP Helper API); the table reader below is portable so
// that its rules can be tested everywhere.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"

namespace zelvo {

// The next hop of this host's IPv4 default route with the lowest metric.
Result<IpAddress> defaultGatewayV4();

// One IPv4 default route as Windows lists it: the next hop, the route's own metric and the metric
// of the interface it leaves by.
struct DefaultRouteCandidate {
  IpAddress nextHop;
  std::uint32_t routeMetric = 0;
  std::uint32_t interfaceMetric = 0;
};

// The route Windows takes: the lowest sum of route and interface metric, the first of equals.
Result<IpAddress> lowestEffectiveMetric(std::span<const DefaultRouteCandidate> routes);

// Reads the text of Linux's /proc/net/route: the gateway of the default route (destination and
// mask 0, flags RTF_UP and RTF_GATEWAY) with the lowest metric.
Result<IpAddress> defaultGatewayFromRouteTable(std::string_view text);

}  // namespace zelvo
