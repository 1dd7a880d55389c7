// The conclusions of a report, each drawn from recorded observations only, each with the reason
// when it cannot be drawn. No sockets here: every rule is tested from a table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "detect/classic/classification_run.h"
#include "detect/report/observations.h"

namespace zelvo {

// RFC 4787's names for both behaviours.
enum class Behaviour { EndpointIndependent, AddressDependent, AddressAndPortDependent, Unknown };

struct Judged {
  Behaviour behaviour = Behaviour::Unknown;
  std::string reason;  // why it is unknown; empty otherwise
};

struct JudgedFlag {
  std::optional<bool> value;
  std::string reason;  // why there is no value; empty otherwise
};

// Mapping: one public endpoint for every destination, or one per address, or per address and port.
Judged decideMapping(const MappingObservations& seen);

// Filtering: a reply counts only from exactly where it was asked to come from; a server caught
// answering from anywhere else makes the result unknown, never a guess.
Judged decideFiltering(const FilteringObservations& seen);

// Whether anything translates: the mapped address and port equal to the local ones.
JudgedFlag decideNat(const MappingObservations& seen);

JudgedFlag decideHairpinning(const HairpinObservations& seen);

// The mapped port equal to the socket's own.
JudgedFlag decidePortPreservation(const MappingObservations& seen);

// Whether the next mapping's port can be told in advance: always for an endpoint-independent
// mapping (it is the same port); for a dependent one, when at least three ports in a row differ by
// one and the same step.
JudgedFlag decidePortPredictable(Behaviour mapping, const std::vector<std::uint16_t>& ports);

// The classic verdict the measured behaviour amounts to, as the classic run would name it.
RunOutcome verdictFor(const JudgedFlag& nat, Behaviour mapping, Behaviour filtering,
                      const MappingObservations& seen);

// Names for people and scripts.
const char* behaviourName(Behaviour behaviour);  // "endpoint-independent", ...
const char* verdictName(RunOutcome outcome);     // "full-cone", ...
const char* natNumberName(RunOutcome outcome);   // "NAT 1" .. "NAT 4", or null
// The game consoles' grade, approximately: they test with their own servers and rules.
const char* consoleGradeName(RunOutcome outcome, Behaviour filtering);  // "open", ... or null
// One line (Chinese) on what the user can do.
std::string adviceFor(RunOutcome outcome, const std::optional<bool>& hairpinning,
                      Behaviour filtering);

}  // namespace zelvo
