// The I/O of the hard-NAT (birthday) method: the opener's many sockets and the prober's random
// ports. Each part runs before the pair's plain checks and hands them the one path it found; the
// checks then confirm it both ways as they confirm any other (see hard_nat_plan.h for why it
// works and who plays which part).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "detect/net/udp_socket.h"
#include "detect/pair/hard_nat_plan.h"
#include "detect/pair/pair_checks.h"

namespace zelvo {

// How long answers to the last probes are waited for.
constexpr std::chrono::milliseconds kHardNatLinger{1000};

// What one side may send toward the other's NAT in a run, the method and the checks after it
// together; the constants are chosen to hold it, whatever a code says.
constexpr std::size_t kHardNatBound = 1500;
static_assert(kHardNatProbes + kMaxPairPackets <= kHardNatBound);
static_assert(kHardNatMappings + 1 + kMaxPairPackets <= kHardNatBound);

struct HardNatRecord {
  HardNatRole role = HardNatRole::None;
  std::size_t mappings = 0;  // sockets the opener had open and sending
  std::size_t probes = 0;    // probes the prober sent, up to and with the one that met
  std::size_t packetsSent = 0;
  std::optional<Endpoint> met;  // the far end of the path found: the peer as our socket saw it
  std::chrono::milliseconds foundAfter{};  // from the start of the method
};

struct HardNatRun {
  HardNatRecord record;
  std::optional<UdpSocket> socket;  // the opener's socket that was met; every other is closed
};

// The opener: kHardNatMappings sockets bound to `local`, one datagram each toward the prober's
// public endpoint with the options' opening hop limit, then one wait over all of them until a
// signed check of the peer's arrives, which is answered from that socket.
HardNatRun openHardNatMappings(const Endpoint& local, const CheckOptions& options);

// The prober, on the pair's own socket: signed checks to distinct random ports of the opener's
// public address, paced, until one is answered (or a check of the peer's own comes in).
HardNatRecord probeHardNatPorts(UdpSocket& socket, const CheckOptions& options);

}  // namespace zelvo
