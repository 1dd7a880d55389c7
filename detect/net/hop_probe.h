// Who stands a given number of hops away on the path to a destination: one UDP datagram leaves
// with a small time-to-live, and the router where it expires says so with an ICMP time-exceeded
// message from its own address. Behind a home router, the hop right after it tells whether the
// provider hands out carrier-grade NAT space (100.64.0.0/10).
//
// Linux reads the ICMP report from the socket's error queue (IP_RECVERR), without a raw socket or
// privileges: hop_probe_linux.cpp. Windows offers no error queue on UDP sockets; its honest
// equivalent is an ICMP echo with the same time-to-live through IcmpSendEcho2, which also needs no
// privileges: hop_probe_windows.cpp.
#pragma once

#include "detect/base/endpoint.h"
#include "detect/base/result.h"
#include "detect/net/udp_socket.h"

namespace zelvo {

struct HopReport {
  enum class Kind {
    TimeExceeded,  // `from` is the router at that distance
    Reached,       // the destination (or a router before it) refused the datagram: no hop there
  };
  Kind kind = Kind::TimeExceeded;
  IpAddress from;
};

// Sends up to three probes (250 ms apart, doubling) toward `destination` with time-to-live `ttl`
// and returns the first ICMP report. Silence until `deadline` is an error ("no icmp report").
Result<HopReport> probeHop(const Endpoint& destination, int ttl, Deadline deadline);

}  // namespace zelvo
