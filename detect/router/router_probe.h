// What the router offers and how many NATs stand in the way: the one entry point of the router
// part. NAT-PMP, PCP, UPnP and the hop probe run at the same time, each on a thread of its own,
// and all of them stop at the one deadline the caller passes in.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"
#include "detect/net/hop_probe.h"
#include "detect/net/udp_socket.h"
#include "detect/router/nat_layers.h"
#include "detect/router/port_control_client.h"
#include "detect/router/upnp_client.h"

namespace zelvo {

struct RouterProbeOptions {
  // The router to ask; none means the system's IPv4 default gateway.
  std::optional<IpAddress> gateway;
  std::uint16_t portControlPort = 5351;  // NAT-PMP and PCP
  bool natPmp = true;
  bool pcp = true;
  bool upnp = true;
  UpnpOptions upnpOptions;
  // The TTL-limited probe toward a STUN server, which finds the hop behind the router. None: off.
  std::optional<Endpoint> hopProbeTarget;
  int hopProbeTtl = 2;
  // Called once the hop probe's first copy has left, or it will not leave at all.
  std::function<void()> onHopProbeSent;
  // Raised when what the router could still say no longer matters: every wait for a first
  // answer ends (the findings' stoppedEarly says so); a UPnP device that answered is still asked.
  const StopSignal* stop = nullptr;
};

struct RouterFindings {
  std::optional<IpAddress> gateway;
  Error gatewayError;  // why there is none
  // This host's own address toward the gateway (the kernel's choice; nothing is sent).
  std::optional<IpAddress> localTowardGateway;
  NatPmpFinding natPmp;
  PcpFinding pcp;
  UpnpFinding upnp;
  std::optional<HopReport> hop;  // the ICMP report of the hop probe, if one came
  Error hopError;                // why no report came
  // Which waits for a first answer the stop signal ended before their end, with no answer: a
  // part that was not asked, or that waited its whole time, was not cut.
  struct NotWaitedFor {
    bool natPmp = false;
    bool pcp = false;
    bool upnp = false;
    bool hop = false;
  } notWaitedFor;
  bool stoppedEarly = false;  // some wait above was cut
};

// Returns by `deadline` (plus the time to join the threads), whatever the network does. Waiting
// for a first answer (the SSDP search, NAT-PMP, PCP, the hop probe) stops at `silenceEnds`: a
// router on the local network answers within milliseconds if it answers at all. Only a UPnP
// device that has answered goes on past it, to `deadline`, for its description and SOAP calls.
RouterFindings probeRouter(const RouterProbeOptions& options, Deadline silenceEnds,
                           Deadline deadline);
inline RouterFindings probeRouter(const RouterProbeOptions& options, Deadline deadline) {
  return probeRouter(options, deadline, deadline);
}

// What the STUN side of a run saw that the double NAT decision needs.
struct StunSideSeen {
  std::optional<IpAddress> mapped;  // the address the primary server saw, if it answered
  std::optional<bool> nat;          // the run's NAT flag
  std::optional<IpAddress> local;   // this host's own address toward the primary server
};

// The observations the double NAT / carrier-grade NAT decision works from. The router's address
// is taken from the gateway only: NAT-PMP's answer (which comes from the gateway's address), else
// UPnP's when its device is the gateway and its WAN connection is up.
NatLayerObservations observationsFrom(const RouterFindings& findings, const StunSideSeen& stun);

// How long the hop probe's copy after the first waits for its report: the hop stands one router
// behind the gateway, so its report comes within the round trip to the provider.
inline constexpr std::chrono::milliseconds kHopOnceMoreWait{400};

// The hop probe's copy after the first, once the rest of the run is over: sent only when the
// first brought no report while the hop could still change the double NAT / CGNAT answer, and
// not before kHopProbeSpacing after `firstSent`, when the provider's ICMP allowance has refilled.
// Never waits past `latest`.
void probeHopOnceMore(RouterFindings& findings, const RouterProbeOptions& options,
                      const StunSideSeen& stun, Deadline firstSent, Deadline latest);

}  // namespace zelvo
