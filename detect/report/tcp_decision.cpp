#include "detect/report/tcp_decision.h"

namespace zelvo {

TcpMappingJudged decideTcpMapping(const TcpMappingObservations& seen, Behaviour udpMapping) {
  TcpMappingJudged judged;
  if (!seen.asked) {
    judged.mapping.reason = Message(MessageId::TcpNotAsked);
    return judged;
  }
  judged.measured = true;
  const MappingObservations& views = seen.views;
  if (!views.toPrimary) {
    const Message why = seen.primaryProblem ? *seen.primaryProblem : Message(MessageId::TcpSilent);
    judged.mapping.reason = Message(MessageId::TcpNoPrimaryAnswer, {views.primary.text(), why});
    return judged;
  }
  judged.mapped = views.toPrimary->mapped;
  judged.mapping = decideMapping(views);
  judged.portPreservation = decidePortPreservation(views).value;
  const Behaviour tcp = judged.mapping.behaviour;
  judged.fakeFullCone =
      udpMapping == Behaviour::EndpointIndependent &&
      (tcp == Behaviour::AddressDependent || tcp == Behaviour::AddressAndPortDependent);
  return judged;
}

}  // namespace zelvo
