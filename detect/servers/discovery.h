// Finding the servers a run will use: the list's names resolved all at once, then every server
// asked at once from one socket, the two chosen as the classic run would choose them in order,
// preferring those that can test filtering. Shared by every mode that runs on the engine.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/endpoint.h"
#include "detect/base/result.h"
#include "detect/base/sinks.h"
#include "detect/engine/transaction_engine.h"
#include "detect/ipv6/nat64_literals.h"
#include "detect/net/name_resolution.h"
#include "detect/servers/server_lists.h"
#include "detect/servers/server_selection.h"

namespace zelvo {

// The servers to ask, where from, and how long to wait: what every engine mode is given.
struct ServerListOptions {
  std::vector<std::string> servers = stunServers;
  std::string localAddress = "0.0.0.0:0";  // every socket binds here, each on a port of its own
  std::chrono::nanoseconds window = kStunReplyTimeout;  // the silence window
  TraceSink trace;
  NameLookup lookup = resolveUdpEndpoints;  // the servers' names, all at once within one window
  Nat64Route nat64;  // where an IPv4 literal goes that this host has no route toward
  // When the lookups give up; none: one window after they start. A part that runs after another
  // lookup of its own (the IPv6 part, after the NAT64 one) shares that one's window instead.
  std::optional<Deadline> lookupsEnd;
  // The lookups ask for IPv6 addresses only: a name that fails here may have resolved for IPv4,
  // so its trace line says which lookup failed.
  bool ipv6Lookups = false;
  // Only addresses this takes are asked (none: every one); one diagnosis per family.
  std::function<bool(const Endpoint&)> accept;
  // Discovery also ends once this many servers have answered, whatever they name (0: only once
  // two that can test filtering have). Where few servers can test filtering at all, as over
  // IPv6, waiting the window for a second such one would only delay the groups.
  int enoughAnswers = 0;
};

// A listed server and the address its name resolved to, with the name's other addresses to try
// beside it (none another name already gave).
struct Resolved {
  std::string name;
  Endpoint endpoint;
  std::vector<Endpoint> later = {};
};

// The list's names, resolved all at once within one window, each address once, an IPv4 literal
// this host has no route toward sent through NAT64. `names`, if given, receives how each name
// fared.
std::vector<Resolved> resolveServers(const ServerListOptions& options,
                                     std::vector<NameResolution>* names = nullptr);

// How often a mode that asks each server the moment its name resolves looks for names that have
// resolved since, while some are still out.
constexpr std::chrono::milliseconds kLookupPoll{5};

// For a mode that asks each server the moment its name resolves: the names of `lookups` settled
// since the last call, each IPv4 literal this host has no route toward sent through NAT64 (found
// by `end`), written back into lookups.entry(i).
std::vector<std::size_t> takeSettledServers(NameLookups& lookups, Deadline end,
                                            const ServerListOptions& options);
// One settled name as a server to ask, with its other addresses beside it; none, and a trace line
// saying why, if it did not resolve, is of a family not asked, or one of `asked` has its address.
std::optional<Resolved> admitServer(const ServerListOptions& options, const NameResolution& name,
                                    const std::vector<Resolved>& asked);
// The trace line for a name that did not resolve.
void traceUnresolved(const ServerListOptions& options, const NameResolution& name);
// How each name fared, once the run is over: lookups.finish(), each name still unanswered then
// traced as timed out if the lookups' time is up by `lookupsEnd`; a run that ended early, with
// its answers in, did not wait for it and says nothing of it.
std::vector<NameResolution> finishServerLookups(NameLookups& lookups,
                                                const ServerListOptions& options,
                                                Deadline lookupsEnd);

// Every resolved server asked at once from a socket bound to `local`; up to two chosen in list
// order, those naming an other address that differs in both IP and port first. Stops as soon as
// two such have answered.
Result<std::vector<ServerInUse>> discoverServers(const ServerListOptions& options,
                                                 const Endpoint& local, Pacer& pacer,
                                                 std::vector<NameResolution>& names);

}  // namespace zelvo
