// Which of a resolver's answers to send to. A resolver answers with both families whatever the
// host can reach: an IPv6-only host behind NAT64 gets the real IPv4 address beside the DNS64
// one, and sending to the first would fail with "network is unreachable".
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "detect/base/endpoint.h"

namespace zelvo {

// Whether this host has a route toward an address (found without sending anything).
using RouteCheck = std::function<bool(const IpAddress&)>;

// The resolver's answers in its order. The run prefers the first IPv4 address, as it always has;
// where the host has no route of that family, the first address of the other family it has a
// route toward; with no route either way, the preferred one still, whose failure then says why.
// The route is asked only when both families are there to choose from.
std::optional<IpAddress> chooseSendableAddress(const std::vector<IpAddress>& answers,
                                               const RouteCheck& hasRoute);

}  // namespace zelvo
