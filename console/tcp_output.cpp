#include "console/tcp_output.h"

#include "console/behaviour_words.h"
#include "console/json_values.h"
#include "console/json_writer.h"
#include "detect/report/decision.h"
#include "detect/text/wording.h"

namespace zelvo {

std::string tcpJson(const TcpMappingJudged& tcp, Language language) {
  if (!tcp.measured)
    return "null";
  return JsonObject()
      .add("mapping", jsonString(behaviourName(tcp.mapping.behaviour)))
      .add("mapped", endpointJson(tcp.mapped))
      .add("port_preservation", jsonBool(tcp.portPreservation))
      .add("fake_full_cone", tcp.fakeFullCone ? "true" : "false")
      .add("reason", tcp.mapping.reason ? jsonString(say(*tcp.mapping.reason, language)) : "null")
      .text();
}

void addTcpLines(std::vector<std::string>& lines, const TcpMappingJudged& tcp, Language language) {
  if (!tcp.measured)
    return;
  const auto line = [&](const Message& m) { lines.push_back(say(m, language)); };
  const std::string mapped = tcp.mapped ? tcp.mapped->text() : std::string();
  switch (tcp.mapping.behaviour) {
    case Behaviour::EndpointIndependent:
      line(Message(MessageId::TextTcpEim, {mapped}));
      break;
    case Behaviour::AddressDependent:
      line(Message(MessageId::TextTcpAdm, {mapped}));
      break;
    case Behaviour::AddressAndPortDependent:
      line(Message(MessageId::TextTcpApdm, {mapped}));
      break;
    case Behaviour::Unknown:
      line(Message(MessageId::TextTcpUnknown,
                   {tcp.mapping.reason ? MessageArg(*tcp.mapping.reason)
                                       : MessageArg(Message(MessageId::TextUnknown))}));
      break;
  }
  if (tcp.mapped)
    line(Message(MessageId::TextTcpPreservation,
                 {yesNo(tcp.portPreservation, MessageId::TextPreservationYes,
                        MessageId::TextPreservationNo)}));
  if (tcp.fakeFullCone)
    line(Message(MessageId::TextTcpFakeFullCone));
  line(Message(MessageId::TextTcpFiltering));
}

}  // namespace zelvo
