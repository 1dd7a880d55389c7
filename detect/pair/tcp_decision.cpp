#include "detect/pair/tcp_decision.h"

namespace zelvo {

namespace {

bool symmetric(NatSummary s) {
  return s == NatSummary::Symmetric || s == NatSummary::SymmetricPredictable;
}

// Why a connection that never carried both checks failed: first what the wire showed, then what
// the NAT types explain.
std::vector<Message> noDirectReasons(const TcpRecord& record, const PairCode& own,
                                     const PairCode& peer) {
  std::vector<Message> reasons;
  if (record.connected && !(record.peerRequestHeard && record.peerAnswerHeard))
    reasons.push_back(Message(MessageId::PairTcpReasonUnsigned));
  else if (record.reset)
    reasons.push_back(Message(MessageId::PairTcpReasonReset));
  else if (record.attempts > 0)  // no connection tried (the codes ruled it out): no silence heard
    reasons.push_back(Message(MessageId::PairTcpReasonSilent));
  // The port in a code is the one the primary saw, or the local one: a NAT that hands out a port
  // per destination shows the other side another, which nobody told it to connect to.
  if (symmetric(own.nat))
    reasons.push_back(Message(MessageId::PairTcpReasonOwnSymmetric));
  else if (record.ownPortUnlearnt)
    reasons.push_back(Message(MessageId::PairTcpReasonPortUnlearnt));
  if (symmetric(peer.nat))
    reasons.push_back(Message(MessageId::PairTcpReasonPeerSymmetric));
  return reasons;
}

}  // namespace

std::optional<Message> tcpNotTriedReason(const PairCode& own, const PairCode& peer,
                                         const std::optional<Message>& ownSocketFailed) {
  if (peer.udpOnlyVersion)
    return Message(MessageId::PairTcpReasonOldCode);
  if (peer.tcpPort == 0)
    return Message(MessageId::PairTcpReasonPeerNoPort);
  if (ownSocketFailed)
    return *ownSocketFailed;
  if (own.tcpPort == 0)
    return Message(MessageId::PairTcpReasonOwnNoPort);
  return std::nullopt;
}

TcpVerdict decideTcp(const TcpRecord& record, const PairCode& own, const PairCode& peer) {
  TcpVerdict verdict;
  if (auto why = tcpNotTriedReason(own, peer, record.ownSocketFailed)) {
    verdict.reasons.push_back(*why);
    return verdict;
  }
  if (record.pair && record.peerRequestHeard && record.peerAnswerHeard) {
    verdict.result = TcpResult::Direct;
    return verdict;
  }
  verdict.result = TcpResult::NoDirectPath;
  verdict.reasons = noDirectReasons(record, own, peer);
  return verdict;
}

}  // namespace zelvo
