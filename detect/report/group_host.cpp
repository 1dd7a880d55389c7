#include "detect/report/group_host.h"

#include <utility>

#include "detect/net/udp_socket.h"

namespace zelvo {

Result<std::size_t> openGroupSocket(TransactionEngine& engine, const GroupHost& host,
                                    MessageId test, bool changeSilenceExpected) {
  // The groups' sockets, bound one after another, wait for their relays within the groups' one
  // window, not each its own.
  auto socket = UdpSocket::bind(Endpoint{host.local.address, 0}, engine.end());
  if (!socket)
    return socket.error().within("listen udp " + host.localText);
  const std::size_t index = engine.addSocket(std::move(socket).value());
  engine.labelSocket(index, Message(test), changeSilenceExpected);
  return index;
}

// Through NAT64 an answer comes from the synthesized address, while the server names its own
// IPv4 address as its origin: read in the prefix, the two agree again.
Seen seenOf(const TransactionState& state, const std::optional<Nat64Prefix>& nat64) {
  if (!state.arrival || !state.arrival->mapped)
    return std::nullopt;
  std::optional<Endpoint> origin = state.arrival->origin;
  if (nat64 && origin && origin->address.unmapped().isV4() &&
      nat64->contains(state.arrival->from.address))
    origin = Endpoint{nat64->synthesize(origin->address), origin->port};
  return Answer{state.arrival->from, origin, *state.arrival->mapped};
}

// Where this host reaches IPv4 only through NAT64, an IPv4 destination is its synthesized one.
Endpoint reachable(const Endpoint& to, const std::optional<Nat64Prefix>& nat64) {
  if (nat64 && to.address.unmapped().isV4())
    return Endpoint{nat64->synthesize(to.address), to.port};
  return to;
}

}  // namespace zelvo
