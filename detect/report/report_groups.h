// The report's test groups on fresh sockets, side by side in one engine under one deadline:
// mapping (with the port sequence), the hairpin partner and filtering, toward the servers
// discovery chose. The same for either family: the IPv6 diagnosis runs them toward IPv6 servers.
// Each group is a builder of its own (mapping_group.h, hairpin_group.h, filtering_group.h),
// handed the server it tests rather than picking it out of the list.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/sinks.h"
#include "detect/engine/transaction_engine.h"
#include "detect/ipv6/nat64_prefix.h"
#include "detect/report/observations.h"
#include "detect/servers/server_selection.h"

namespace zelvo {

struct GroupsRun {
  ReportObservations seen;
  std::vector<std::uint16_t> portSequence;  // the mapping socket's mapped ports, as they came
  std::optional<Message> failure;           // a local socket failed: nothing was measured
};

// `servers` holds at least the primary. Each socket binds to `local`'s address on a port of its
// own; `localText` names it in a failure. The groups end at `end`, but the change tests, whose
// answers come from the server's other address, may wait until `latest` when the mapping
// group's round trip there calls for it. With `nat64` (a host that reaches IPv4 only through
// it), IPv4 destinations the run learns on the way (the mapped endpoints a hairpin probe goes
// to) are reached through the prefix, and the origins IPv4 servers name are read in it. With
// `tcp`, the TCP mapping group runs beside the others, and once they are settled it has
// kTcpGrace at most to settle too: it never holds the run longer than that. Without `hairpin`
// no partner socket opens and no probe leaves (through a proxy's relay, the probes would test
// the proxy's hairpinning, not the local router's).
GroupsRun runGroups(const std::vector<ServerInUse>& servers, const Endpoint& local,
                    const std::string& localText, Deadline end, Deadline latest, Pacer& pacer,
                    const TraceSink* trace, const std::optional<Nat64Prefix>& nat64 = std::nullopt,
                    bool tcp = false, bool hairpin = true);

// The UDP sockets runGroups binds: the mapping and filtering groups', and the hairpin partner's.
constexpr std::size_t groupSocketsWith(bool hairpin) {
  return hairpin ? 3 : 2;
}

// A TCP answer takes a round trip more than a UDP one (the handshake): this much, past the moment
// every UDP group is settled, covers that on any path a report can run on, and no more.
constexpr std::chrono::milliseconds kTcpGrace{100};

}  // namespace zelvo
