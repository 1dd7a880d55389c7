// The full diagnosis: RFC 5780 mapping and filtering, hairpinning, port behaviour, and the classic
// verdict they amount to, all measured at once in independent groups on fresh sockets, so the
// whole report waits at most one silence window after discovery.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/mode_failure.h"
#include "detect/base/run_outcome.h"
#include "detect/ipv6/host_families.h"
#include "detect/net/local_addresses.h"
#include "detect/net/reachability.h"
#include "detect/net/route_interface.h"
#include "detect/report/decision.h"
#include "detect/report/ipv6_part.h"
#include "detect/report/observations.h"
#include "detect/report/tcp_decision.h"
#include "detect/router/nat_layers.h"
#include "detect/router/router_probe.h"
#include "detect/servers/discovery.h"
#include "detect/servers/server_check.h"

namespace zelvo {

struct ReportOptions : ServerCheckOptions {
  // The router part (UPnP IGD, NAT-PMP, PCP, the hop probe). Off unless asked for: it sends to
  // the default gateway and to multicast, which a test on this machine's own network must not.
  // The hop probe's target is always the primary STUN server, whatever this says.
  std::optional<RouterProbeOptions> router;
  // This host's source toward the IPv4 internet and ipv4only.arpa's AAAA records: the
  // platform's by default, a table in tests.
  std::function<Result<IpAddress>()> ipv4Source = sourceTowardIpv4Internet;
  Ipv6Lookup nat64Lookup = resolveIpv6Addresses;
  // The interface the route toward the primary server leaves by: the platform's by default, a
  // table in tests.
  std::function<Result<NetworkInterface>(const Endpoint&)> routeInterface = interfaceToward;
  // The TCP mapping group beside the UDP ones (--no-tcp turns it off).
  bool tcp = true;
  // The run's datagrams go through a proxy's relay: hairpinning and the TCP group describe the
  // local network, which the relay hides, so no hairpin probe is sent and no TCP connection is
  // made, and the reasons say why.
  bool throughProxy = false;
};

// What the router offers and how many NATs stand in the way, with the decision drawn from it.
struct RouterPart {
  RouterFindings findings;
  NatLayerVerdict layers;
};

struct Report {
  RunOutcome outcome = RunOutcome::NoServerReachable;
  // The report ended before its tests (no local address, no socket, no server): the outcome
  // again and why, which is among the reasons as well.
  std::optional<ModeFailure> failure;
  std::optional<NoServerReason> noServer;  // why discovery found none, when it found none
  std::optional<Endpoint> local;           // of the mapping group's socket
  std::optional<Endpoint> mapped;          // what the primary saw of it
  std::vector<ServerInUse> servers;
  std::optional<bool> nat;
  Judged mapping;
  Judged filtering;
  std::optional<bool> hairpinning;
  std::optional<bool> portPreservation;
  std::vector<std::uint16_t> portSequence;
  std::optional<bool> portPredictable;
  std::size_t portSamples = 0;       // the new mappings portPredictable rests on
  std::optional<RouterPart> router;  // none: turned off, or the report ended before its tests
  TcpMappingJudged tcp;              // its reason apart from `reasons`: UDP's verdict stands alone
  std::vector<Message> reasons;      // one for every unknown behaviour and every missing flag
  std::chrono::milliseconds duration{};
  // The groups' silence window, sized from the round trips discovery saw; zero when the report
  // ended before its groups.
  std::chrono::milliseconds window{};
  ReportObservations observations;
  Ipv6Part ipv6;  // not available, with the reason, on a host without IPv6
  Nat64Finding nat64;
  std::optional<bool> clat;  // 464XLAT: a CLAT address with a NAT64 prefix
  bool viaNat64 = false;  // the primary was reached through the NAT64: its mapping is the NAT64's
  // No server answered over IPv4 and the IPv6 side's did: the verdict above is IPv6's.
  bool verdictFromIpv6 = false;
  // The VPN tunnel the route toward the primary leaves by: the verdict is then the NAT at its
  // far end, and the router part, the local gateway's, is not on the measured path.
  std::optional<std::string> tunnel;
};

// Discovery as the classic run does it (the list in order, servers naming a usable other address
// preferred), but every server asked at once; then the test groups, side by side.
Report runReport(const ReportOptions& options);

}  // namespace zelvo
