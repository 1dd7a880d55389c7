#include "detect/pair/pair_decision.h"

#include <utility>

namespace zelvo {

namespace {

bool endpointIndependent(NatSummary s) {
  return s == NatSummary::Open || s == NatSummary::FullCone || s == NatSummary::RestrictedCone ||
         s == NatSummary::PortRestrictedCone;
}

bool symmetric(NatSummary s) {
  return s == NatSummary::Symmetric || s == NatSummary::SymmetricPredictable;
}

// Lets anything in that comes to its mapping from the other side's address, whatever the port:
// the new port a symmetric NAT gives the check does not matter to it.
bool ignoresPort(NatSummary s) {
  return s == NatSummary::Open || s == NatSummary::FullCone || s == NatSummary::RestrictedCone;
}

}  // namespace

NatSummary natSummaryFor(RunOutcome verdict, std::optional<bool> portPredictable) {
  switch (verdict) {
    case RunOutcome::OpenInternet:
      return NatSummary::Open;
    case RunOutcome::FullCone:
      return NatSummary::FullCone;
    case RunOutcome::RestrictedCone:
      return NatSummary::RestrictedCone;
    case RunOutcome::PortRestrictedCone:
      return NatSummary::PortRestrictedCone;
    case RunOutcome::Symmetric:
      return portPredictable.value_or(false) ? NatSummary::SymmetricPredictable
                                             : NatSummary::Symmetric;
    default:
      return NatSummary::Unknown;
  }
}

Prediction predictPair(NatSummary own, NatSummary peer) {
  if (own == NatSummary::Unknown || peer == NatSummary::Unknown)
    return {Expectation::Uncertain, Message(MessageId::PairPredictUnknown)};
  if (endpointIndependent(own) && endpointIndependent(peer))
    return {Expectation::Direct, Message(MessageId::PairPredictBothCone)};
  // One side symmetric (or both) from here on.
  if (symmetric(own) && symmetric(peer))
    return {Expectation::NoDirectPath, Message(MessageId::PairPredictBothSymmetric)};
  const NatSummary cone = symmetric(own) ? peer : own;
  const NatSummary other = symmetric(own) ? own : peer;
  if (ignoresPort(cone))
    return {Expectation::Direct, Message(MessageId::PairPredictConeTakesNewPort)};
  if (other == NatSummary::SymmetricPredictable)
    return {Expectation::Direct, Message(MessageId::PairPredictPredictedPort)};
  return {Expectation::NoDirectPath, Message(MessageId::PairPredictPortFilterMeetsSymmetric)};
}

int openingHopsFor(bool primaryWithinTwoHops, std::optional<bool> doubleNat) {
  if (primaryWithinTwoHops)
    return 0;
  return doubleNat.value_or(false) ? 3 : 2;
}

PairVerdict decidePair(const Prediction& prediction, const CheckRecord& record, NatSummary own,
                       NatSummary peer, bool bothHaveIpv6) {
  PairVerdict v;
  if (record.pair) {
    v.result = PairResult::Direct;
    v.disagrees = prediction.expected == Expectation::NoDirectPath;
    return v;
  }
  v.result = PairResult::NoDirectPath;
  v.disagrees = prediction.expected == Expectation::Direct;
  // What was seen on the wire comes first: it is the ground the rest stands on.
  if (!record.peerRequestHeard && !record.peerAnswerHeard)
    v.reasons.push_back(Message(MessageId::PairReasonNothingHeard));
  else if (record.peerRequestHeard && !record.peerAnswerHeard)
    v.reasons.push_back(Message(MessageId::PairReasonOnlyTheirChecks));
  else if (!record.peerRequestHeard)
    v.reasons.push_back(Message(MessageId::PairReasonOnlyTheirAnswers));
  if (prediction.expected == Expectation::NoDirectPath)
    v.reasons.push_back(prediction.reason);
  if (symmetric(own) || symmetric(peer))
    v.reasons.push_back(Message(MessageId::PairHelpPortControl));
  else if (prediction.expected == Expectation::Direct)
    v.reasons.push_back(Message(MessageId::PairHelpFirewall));
  if (bothHaveIpv6)
    v.reasons.push_back(Message(MessageId::PairHelpIpv6));
  v.reasons.push_back(Message(MessageId::PairHelpRelay));
  return v;
}

}  // namespace zelvo
