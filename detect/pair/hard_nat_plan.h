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
