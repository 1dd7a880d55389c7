// An IPv4 address given as a literal, on a host that has no route toward it: an IPv6-only host
// behind NAT64. A name would come back from DNS64 already inside the prefix; a literal never asks
// the resolver, so it is put there here (RFC 6052), with the prefix DNS64 gives away.
#pragma once

#include <vector>

#include "detect/base/deadline.h"
#include "detect/base/sinks.h"
#include "detect/ipv6/host_families.h"
#include "detect/net/address_choice.h"
#include "detect/net/name_resolution.h"

namespace zelvo {

// How a run tells that an IPv4 literal needs NAT64, and how it finds the prefix; a test's table
// in place of the host's routes and resolver.
struct Nat64Route {
  RouteCheck hasRoute = [](const IpAddress& address) {
    return localAddressToward(Endpoint{address, 3478}).ok();
  };
  Ipv6Lookup lookup = resolveIpv6Addresses;
};

// The indices of `names` that are IPv4 literals this host has no route toward.
std::vector<std::size_t> literalsWithoutRoute(const std::vector<NameResolution>& names,
                                              const RouteCheck& hasRoute);

// Each IPv4 literal of `names` this host has no route toward, made the address that reaches it
// through the NAT64 prefix found by `deadline`. The prefix is looked for only where one is needed;
// without one the literal stays as it is, and sending to it then says why.
void routeLiteralsThroughNat64(std::vector<NameResolution>& names, Deadline deadline,
                               const Nat64Route& route, const TraceSink& trace);

}  // namespace zelvo
