// The IPv6 diagnosis beside the IPv4 one: the same groups toward servers reached over IPv6
// (never those DNS64 made up for IPv4 servers), and what they show: the local and mapped
// address, any translation (none, NPTv6, NAT66), the mapping and the filtering, which with no
// translation is the IPv6 firewall's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "detect/ipv6/nat64_prefix.h"
#include "detect/report/decision.h"
#include "detect/report/ipv6_decision.h"
#include "detect/report/observations.h"
#include "detect/servers/discovery.h"

namespace zelvo {

struct Ipv6Part {
  bool available = false;  // this host has a routable IPv6 address, so the diagnosis ran
  std::optional<Endpoint> local;
  std::optional<Endpoint> mapped;
  JudgedTranslation translation;
  Judged mapping;
  Judged filtering;
  std::vector<ServerInUse> servers;
  std::vector<Message> reasons;  // every unknown, and why the diagnosis did not run
  ReportObservations observations;
};

struct Ipv6Options {
  ServerListOptions list;  // the names to try over IPv6, the window, the trace
  NameLookup lookupV6 = resolveUdpEndpointsV6;
  std::optional<Nat64Prefix> nat64;  // addresses under it are IPv4 servers, not IPv6 ones
  bool hairpin = true;               // off through a proxy's relay, as in the IPv4 groups
};

// Discovery among the listed servers' IPv6 addresses, then the groups, each bounded by the
// window.
Ipv6Part diagnoseIpv6(const Ipv6Options& options);

// The conclusions from what the groups saw (no sockets: tested from a table).
void decideIpv6(Ipv6Part& part);

}  // namespace zelvo
