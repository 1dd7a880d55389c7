// The conclusions of a report, each drawn from recorded observations only, each with the reason
// when it cannot be drawn. No sockets here: every rule is tested from a table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/behaviour.h"
#include "detect/base/message.h"
#include "detect/base/run_outcome.h"
#include "detect/report/observations.h"

namespace zelvo {

struct JudgedFlag {
  std::optional<bool> value;
  std::optional<Message> reason;  // why there is no value; none otherwise
};

// Mapping: one public endpoint for every destination, or one per address, or per address and port.
// Every answer of the mapping socket counts: another mapping toward any destination rules out
// endpoint independence, and another one toward another port of the same address proves the port
// matters.
Judged decideMapping(const MappingObservations& seen);

// Filtering: a reply counts only from exactly where it was asked to come from; a server caught
// answering from anywhere else, or refusing the change request, makes the result unknown, never a
// guess.
Judged decideFiltering(const FilteringObservations& seen);

// Whether anything translates: the mapped address and port equal to the local ones.
JudgedFlag decideNat(const MappingObservations& seen);

// Silence counts as "no" only where the NAT's own filter would have let the other socket's probe
// in, which the mapping and filtering found tell.
JudgedFlag decideHairpinning(const HairpinObservations& seen, Behaviour mapping,
                             Behaviour filtering);

// The mapped port equal to the socket's own.
JudgedFlag decidePortPreservation(const MappingObservations& seen);

struct PortPrediction {
  std::optional<bool> value;
  std::optional<Message> reason;  // why there is no value; none otherwise
  std::size_t samples = 0;        // the new mappings it rests on
};

// Whether the next mapping's port can be told in advance: always for an endpoint-independent
// mapping (it is the same port); for a dependent one, when at least three new mappings step by one
// and the same amount. A port seen before is a reused mapping, not a new sample; a request left
// unanswered between two new mappings may have taken a step of its own, or none.
PortPrediction decidePortPredictable(Behaviour mapping,
                                     const std::vector<std::optional<std::uint16_t>>& ports);

struct Verdict {
  RunOutcome outcome = RunOutcome::NoServerReachable;
  std::optional<Message> reason;  // why there is no verdict of a NAT, when there is none
};

// The classic verdict the measured behaviour amounts to, as the classic run would name it.
Verdict verdictFor(const JudgedFlag& nat, Behaviour mapping, Behaviour filtering,
                   const ReportObservations& seen);

// Whether the router part's silence is still worth waiting for. Once mapping and filtering are
// both endpoint-independent (no NAT in the way, or a full cone), anyone outside reaches this host
// already: no port the router could open and no layer it could reveal changes the advice. Not
// where TCP's mapping was seen to change per destination (a full cone for UDP only): a TCP
// service behind it still needs the port the router could open.
bool routerStillMatters(Behaviour mapping, Behaviour filtering, bool tcpChangesPerDestination);

// How far a cone verdict was measured. The cautious Port-Restricted stands for filtering that
// could not be told, so it is a lower bound; with the mapping untold as well, Symmetric is not
// ruled out either.
enum class VerdictBound { Measured, AtLeast, AtLeastUnlessSymmetric };
VerdictBound verdictBound(RunOutcome outcome, Behaviour mapping, Behaviour filtering);

// Names for people and scripts.
const char* behaviourName(Behaviour behaviour);  // "endpoint-independent", ...
const char* verdictName(RunOutcome outcome);     // "full-cone", ...
const char* natNumberName(RunOutcome outcome);   // "NAT 1" .. "NAT 4", or null
// What stands in front of a host with no NAT: "stateful" where filtering let only replies in,
// "none" where anyone may send; null where there is a NAT or the filtering could not be told.
const char* firewallName(RunOutcome outcome, Behaviour filtering);
// The game consoles' grade, approximately: they test with their own servers and rules. Filtering
// that could not be told counts as the cautious grade, as it does for the verdict.
const char* consoleGradeName(RunOutcome outcome, Behaviour filtering);  // "open", ... or null

// What the router part found that changes what a user can do about the verdict.
struct RouterFacts {
  bool upnpFound = false;                // UPnP IGD is on: telling the user to enable it is wrong
  std::optional<bool> upnpMappingWorks;  // the mapping test, if it ran
  bool cgnat = false;                    // the provider's NAT: forwarding at home cannot help
  bool doubleNat = false;  // a NAT beyond the router: what it opens reaches only the inner one
  bool noGateway = false;  // probed, and no gateway found: there is no router here to set up
};

// Why the UPnP port mapping test has no answer (mapping_works null), or none when it has one:
// not asked for, no UPnP IGD to ask, or what stopped it.
std::optional<Message> mappingTestUntold(bool upnpFound, const std::optional<bool>& mappingWorks,
                                         bool tried, const std::optional<Message>& detail);

// One line on what the user can do.
Message adviceFor(RunOutcome outcome, const std::optional<bool>& hairpinning, Behaviour filtering,
                  const RouterFacts& router = {});

}  // namespace zelvo
