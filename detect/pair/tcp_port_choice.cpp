#include "detect/pair/tcp_port_choice.h"

#include "detect/engine/poll_loop.h"
#include "detect/engine/tcp_stun_transactions.h"

namespace zelvo {

TcpPortChoice chooseTcpPort(std::uint16_t local, const std::optional<Endpoint>& mapped) {
  // A hostile or broken server's port 0, or an address of no use, is not believed.
  if (!mapped || mapped->port == 0 || mapped->address.isUnspecified())
    return TcpPortChoice{local, false};
  return TcpPortChoice{mapped->port, true};
}

std::optional<Endpoint> learnTcpMapping(std::uint16_t port, const Endpoint& primary,
                                        std::chrono::nanoseconds window,
                                        const std::atomic<bool>* stop) {
  if (!primary.address.unmapped().isV4())
    return std::nullopt;
  Pacer pacer;
  PollLoop loop(windowFrom(Clock::now(), window), pacer);
  TcpStunTransactions tcp(loop);
  loop.carry(tcp);
  if (stop != nullptr) {
    loop.stopWhen([stop] { return stop->load(); });
    loop.lookEvery(kTcpPortGrace / 10);  // so that the grace ends on time
  }
  const auto id = tcp.request(Endpoint{IpAddress::v4({0, 0, 0, 0}), port}, primary);
  if (loop.run().failed())
    return std::nullopt;
  const TransactionState& state = tcp.state(id);
  if (!state.arrival || !state.arrival->mapped)
    return std::nullopt;
  return *state.arrival->mapped;
}

}  // namespace zelvo
