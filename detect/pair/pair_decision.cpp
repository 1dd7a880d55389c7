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

bool onOneNetwork(const IpAddress& a, const IpAddress& b) {
  if (a.isV4() != b.isV4())
    return false;
  const auto x = a.bytes(), y = b.bytes();
  const std::size_t prefix = a.isV4() ? 3 : 8;  // a /24, a /64
  for (std::size_t i = 0; i < prefix; ++i) {
    if (x[i] != y[i])
      return false;
  }
  return true;
}

Prediction predictShared(const SharedNat& shared) {
  if (shared.hostsOnOneNetwork)
    return {Expectation::Direct, Message(MessageId::PairPredictSharedLan), true};
  if (!shared.hairpinning)
    return {Expectation::Uncertain, Message(MessageId::PairPredictSharedUnknown), true};
  if (*shared.hairpinning)
    return {Expectation::Direct, Message(MessageId::PairPredictSharedHairpin), true};
  return {Expectation::NoDirectPath, Message(MessageId::PairPredictSharedNoHairpin), true};
}

// The one thing seen on the wire, first: it is the ground the rest stands on.
void addWhatWasHeard(const CheckRecord& record, std::vector<Message>& reasons) {
  if (!record.peerRequestHeard && !record.peerAnswerHeard)
    reasons.push_back(Message(MessageId::PairReasonNothingHeard));
  else if (record.peerRequestHeard && !record.peerAnswerHeard)
    reasons.push_back(Message(MessageId::PairReasonOnlyTheirChecks));
  else if (!record.peerRequestHeard)
    reasons.push_back(Message(MessageId::PairReasonOnlyTheirAnswers));
  else
    reasons.push_back(Message(MessageId::PairReasonHeardApart,
                              {record.requestFrom ? record.requestFrom->text() : "?",
                               record.answerFrom ? record.answerFrom->text() : "?"}));
}

// Checks that reach a filtering NAT before our own have opened it leave an entry there that our
// mapping then clashes with, and the NAT moves it (Linux does, without an input firewall). A
// full cone lets them in, an open host has no NAT, and a symmetric NAT moves every mapping
// anyway: for those the early checks explain nothing.
bool earlyChecksMoveOurMapping(NatSummary own) {
  return own == NatSummary::RestrictedCone || own == NatSummary::PortRestrictedCone ||
         own == NatSummary::Unknown;
}

PairVerdict peerNotHeard(NatSummary own) {
  PairVerdict v;
  v.result = PairResult::PeerNotHeard;
  v.reasons.push_back(Message(MessageId::PairReasonNotStarted));
  if (earlyChecksMoveOurMapping(own))
    v.reasons.push_back(Message(MessageId::PairReasonEarlyChecks));
  v.reasons.push_back(Message(MessageId::PairHelpRetryTogether));
  return v;
}

}  // namespace

SharedNat sharedNatOf(const PairCode& own, const PairCode& peer, std::optional<bool> hairpinning) {
  SharedNat shared;
  shared.hairpinning = hairpinning;
  for (const Candidate& a : own.candidates) {
    for (const Candidate& b : peer.candidates) {
      if (a.kind != b.kind)
        continue;
      // Two open hosts with one address are one host, which no NAT stands between.
      if (a.kind == CandidateKind::ServerReflexive && a.endpoint.address == b.endpoint.address &&
          own.nat != NatSummary::Open)
        shared.samePublicAddress = true;
      if (a.kind == CandidateKind::Host && onOneNetwork(a.endpoint.address, b.endpoint.address))
        shared.hostsOnOneNetwork = true;
    }
  }
  return shared;
}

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

Prediction predictPair(NatSummary own, NatSummary peer, const SharedNat& shared) {
  if (shared.samePublicAddress)
    return predictShared(shared);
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
  // Silence where the NAT types promised a path (or could not tell) says nothing of them: the
  // friend's side most likely never ran. Where they promised none, it is what they promised.
  if (!record.peerRequestHeard && !record.peerAnswerHeard &&
      prediction.expected != Expectation::NoDirectPath)
    return peerNotHeard(own);
  v.result = PairResult::NoDirectPath;
  v.disagrees = prediction.expected == Expectation::Direct;
  addWhatWasHeard(record, v.reasons);
  if (prediction.expected == Expectation::NoDirectPath)
    v.reasons.push_back(prediction.reason);
  if (prediction.sharedNat)
    v.reasons.push_back(Message(MessageId::PairHelpSharedNat));
  else if (symmetric(own) || symmetric(peer))
    v.reasons.push_back(Message(MessageId::PairHelpPortControl));
  else if (prediction.expected == Expectation::Direct)
    v.reasons.push_back(Message(MessageId::PairHelpFirewall));
  if (bothHaveIpv6)
    v.reasons.push_back(Message(MessageId::PairHelpIpv6));
  v.reasons.push_back(Message(MessageId::PairHelpRelay));
  return v;
}

}  // namespace zelvo
