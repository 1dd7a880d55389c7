// The hard-NAT (birthday) method of the pair test, as decisions over the two codes alone: which
// side plays which part, what the prediction becomes with it, and the ports the probes try. Both
// sides reach the same roles from the same two codes without a word between them.
//
// The side with the random-port symmetric NAT opens many mappings toward the other side's one
// public endpoint; the other side, whose NAT keeps one port but filters by port, sends checks to
// random ports of the symmetric side's address. With M mappings among P ports and N probes, one
// probe meets one mapping with the chance 1 - (1 - M/P)^N: 256 and 1,024 in 64,512 ports give
// about 98 %.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "detect/pair/pair_code.h"
#include "detect/pair/pair_decision.h"

namespace zelvo {

constexpr std::size_t kHardNatMappings = 256;  // sockets the symmetric side opens
constexpr std::size_t kHardNatProbes = 1024;   // checks the other side may send, no port twice
// The ports a NAT hands out to a flow from an unprivileged port.
constexpr std::uint16_t kHardNatLowestPort = 1024;

// The prober's pace. Friends paste their codes seconds apart, not at one moment, and a probe that
// reaches the opener's NAT before its mappings exist is spent for nothing; so the probes are
// spread over about 8 s from the prober's own start, and an opener that reads its code a few
// seconds after the prober still meets most of them. An opener that reads first keeps its
// mappings for the NAT's UDP timeout (30 s on Linux), far past the last probe of a prober that
// reads up to the pair window's middle later. The lead lets an opener that read at about the
// same moment open its mappings first.
constexpr std::chrono::milliseconds kHardNatLead{300};
constexpr std::chrono::milliseconds kHardNatPacing{8};
static_assert(kHardNatLead + kHardNatPacing * kHardNatProbes <= std::chrono::seconds(9));

// When probe `index` (from 0) is due, from the prober's start.
std::chrono::milliseconds hardNatProbeDue(std::size_t index);

// How many of the kHardNatProbes probes fall due at or after `delay` from the prober's start:
// those that can still meet an opener whose code was read `delay` after the prober's.
std::size_t hardNatProbesFrom(std::chrono::milliseconds delay);

// The chance that `probes` distinct random ports meet one of the kHardNatMappings mappings.
double hardNatOdds(std::size_t probes);

enum class HardNatRole {
  None,
  Opener,  // the random-port symmetric side: opens the mappings, then listens on all of them
  Prober,  // the side whose NAT keeps its port: probes random ports of the opener's address
};

// `allowed`: --no-hard-nat was not given. Two codes behind one public address are left to the
// plain checks: the NAT types say nothing there.
HardNatRole hardNatRoleFor(NatSummary own, NatSummary peer, bool allowed, bool sharedNat);

// The plain prediction, with the method counted in where it gives a path the plain checks cannot.
Prediction predictWithHardNat(const Prediction& plain, NatSummary own, NatSummary peer,
                              bool allowed);

// Both NATs random-port symmetric, and no IPv6 on both sides to get round them: no check can
// meet, so the answer comes from the codes at once instead of after the whole window.
bool relayFromCodes(const Prediction& prediction, NatSummary own, NatSummary peer,
                    bool bothHaveIpv6);

// The verdict of a run that sent no check: what the codes said, and what would help.
PairVerdict verdictFromCodes(const Prediction& prediction);

// The method ran and its probes met no mapping: said as such, not as a friend who never ran.
void explainHardNatMiss(PairVerdict& verdict);

// `count` distinct ports from kHardNatLowestPort to 65535, in the order drawn. `next` gives
// uniform random 32-bit values; a draw that would bias the ports is thrown away, and a `next`
// that keeps repeating itself ends the list early rather than spinning.
std::vector<std::uint16_t> distinctProbePorts(std::size_t count,
                                              const std::function<std::uint32_t()>& next);

}  // namespace zelvo
