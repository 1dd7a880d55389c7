#include "detect/ipv6/nat64_literals.h"

namespace zelvo {

std::vector<std::size_t> literalsWithoutRoute(const std::vector<NameResolution>& names,
                                              const RouteCheck& hasRoute) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const NameResolution& n = names[i];
    if (!n.endpoint || !n.endpoint->address.isV4() || !numericUdpEndpoint(n.name))
      continue;
    if (!hasRoute(n.endpoint->address))
      found.push_back(i);
  }
  return found;
}

void routeLiteralsThroughNat64(std::vector<NameResolution>& names, Deadline deadline,
                               const Nat64Route& route, const TraceSink& trace) {
  const std::vector<std::size_t> literals = literalsWithoutRoute(names, route.hasRoute);
  if (literals.empty())
    return;
  const Nat64Finding nat64 = discoverNat64(deadline, route.lookup);
  for (const std::size_t i : literals) {
    NameResolution& n = names[i];
    if (!nat64.prefix) {
      if (trace && nat64.reason)
        trace(Message(MessageId::TraceNoNat64ForLiteral, {n.name, *nat64.reason}));
      continue;
    }
    const Endpoint through{nat64.prefix->synthesize(n.endpoint->address), n.endpoint->port};
    if (trace)
      trace(Message(MessageId::TraceThroughNat64, {n.name, through.text()}));
    n.endpoint = through;
  }
}

}  // namespace zelvo
