#include "detect/pair/hard_nat_plan.h"

#include <bitset>
#include <cmath>

namespace zelvo {

namespace {

bool keepsPortButFiltersIt(NatSummary s) {
  return s == NatSummary::PortRestrictedCone;
}

}  // namespace

HardNatRole hardNatRoleFor(NatSummary own, NatSummary peer, bool allowed, bool sharedNat) {
  if (!allowed || sharedNat)
    return HardNatRole::None;
  // A cone that lets in any port of an address it has sent to already meets the symmetric side's
  // new port through the plain checks; only the port filter needs the birthday.
  if (own == NatSummary::Symmetric && keepsPortButFiltersIt(peer))
    return HardNatRole::Opener;
  if (keepsPortButFiltersIt(own) && peer == NatSummary::Symmetric)
    return HardNatRole::Prober;
  return HardNatRole::None;
}

Prediction predictWithHardNat(const Prediction& plain, NatSummary own, NatSummary peer,
                              bool allowed) {
  if (hardNatRoleFor(own, peer, allowed, plain.sharedNat) == HardNatRole::None)
    return plain;
  return {Expectation::Direct,
          Message(MessageId::PairPredictHardNat,
                  {std::to_string(kHardNatMappings), std::to_string(kHardNatProbes)}),
          false};
}

bool relayFromCodes(const Prediction& prediction, NatSummary own, NatSummary peer,
                    bool bothHaveIpv6) {
  return !prediction.sharedNat && !bothHaveIpv6 && own == NatSummary::Symmetric &&
         peer == NatSummary::Symmetric;
}

PairVerdict verdictFromCodes(const Prediction& prediction) {
  PairVerdict v;
  v.result = PairResult::NoDirectPath;
  v.reasons = {Message(MessageId::PairReasonFromCodes), prediction.reason,
               Message(MessageId::PairHelpPortControl), Message(MessageId::PairHelpRelay)};
  return v;
}

void explainHardNatMiss(PairVerdict& verdict) {
  if (verdict.result == PairResult::Direct)
    return;
  verdict.result = PairResult::NoDirectPath;
  verdict.disagrees = true;
  verdict.reasons = {Message(MessageId::PairReasonHardNatMissed,
                             {std::to_string(kHardNatProbes), std::to_string(kHardNatMappings)}),
                     Message(MessageId::PairHelpRetryTogether),
                     Message(MessageId::PairHelpPortControl), Message(MessageId::PairHelpRelay)};
}

std::chrono::milliseconds hardNatProbeDue(std::size_t index) {
  return kHardNatLead + kHardNatPacing * static_cast<std::int64_t>(index);
}

std::size_t hardNatProbesFrom(std::chrono::milliseconds delay) {
  if (delay <= kHardNatLead)
    return kHardNatProbes;
  // The first index due at or after the delay, rounded up.
  const auto pacing = kHardNatPacing.count();
  const auto first = static_cast<std::size_t>((delay - kHardNatLead).count() + pacing - 1) /
                     static_cast<std::size_t>(pacing);
  return first < kHardNatProbes ? kHardNatProbes - first : 0;
}

double hardNatOdds(std::size_t probes) {
  constexpr double span = 65536.0 - kHardNatLowestPort;
  return 1.0 -
         std::pow(1.0 - static_cast<double>(kHardNatMappings) / span, static_cast<double>(probes));
}

std::vector<std::uint16_t> distinctProbePorts(std::size_t count,
                                              const std::function<std::uint32_t()>& next) {
  constexpr std::uint32_t span = 65536u - kHardNatLowestPort;
  // The largest multiple of the span below 2^32: values at or past it would favour low ports.
  constexpr std::uint32_t limit =
      static_cast<std::uint32_t>((std::uint64_t{1} << 32) / span * span);
  std::bitset<65536> taken;
  std::vector<std::uint16_t> ports;
  const std::size_t wanted = count < span ? count : span;
  // Ten draws a port on average is far past what a fair source needs to fill even the whole span.
  for (std::size_t draws = 0; ports.size() < wanted && draws < 10 * span + 16 * wanted; ++draws) {
    const std::uint32_t value = next();
    if (value >= limit)
      continue;
    const auto port = static_cast<std::uint16_t>(kHardNatLowestPort + value % span);
    if (taken[port])
      continue;
    taken[port] = true;
    ports.push_back(port);
  }
  return ports;
}

}  // namespace zelvo
