// The TCP port a pair code names. A NAT keeps a connection's port only if it preserves ports; one
// that maps endpoint-independently but to another port is reached at the port the primary saw our
// held port as, over one TCP binding. The choice is a plain function over that answer, tested
// from a table.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

#include "detect/base/endpoint.h"

namespace zelvo {

struct TcpPortChoice {
  std::uint16_t port = 0;
  // False: the local port stands, unverified, since the primary told no TCP mapping (stund has
  // no TCP) or told one no peer could connect to.
  bool learnt = false;
};

TcpPortChoice chooseTcpPort(std::uint16_t local, const std::optional<Endpoint>& mapped);

// How long the TCP binding may go on once the UDP one beside it has its answer: its connection
// costs a round trip more, and a server that takes TCP in and never answers must not hold the
// code for the whole window.
constexpr std::chrono::milliseconds kTcpPortGrace{500};

// What `primary` saw our TCP `port` as, over one binding from it within `window` or until `stop`
// is set; none where it answered none. The port is held over IPv4 (TcpPortHold beside it), so an
// IPv6 primary is not asked.
std::optional<Endpoint> learnTcpMapping(std::uint16_t port, const Endpoint& primary,
                                        std::chrono::nanoseconds window,
                                        const std::atomic<bool>* stop = nullptr);

}  // namespace zelvo
