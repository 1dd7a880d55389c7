#include "console/ipv6_output.h"

#include "console/behaviour_words.h"
#include "console/json_values.h"
#include "console/json_writer.h"
#include "detect/report/ipv6_decision.h"
#include "detect/text/wording.h"

namespace zelvo {

namespace {

MessageId translationLine(Translation translation) {
  switch (translation) {
    case Translation::None:
      return MessageId::TextTranslationNone;
    case Translation::Nptv6:
      return MessageId::TextTranslationNptv6;
    case Translation::Nat66:
      return MessageId::TextTranslationNat66;
    case Translation::Unknown:
      break;
  }
  return MessageId::TextUnknown;
}

}  // namespace

std::string ipv6Json(const Ipv6Part& part, Language language) {
  const auto behaviour = [&](const Judged& judged) {
    return part.available && part.mapped ? jsonString(behaviourName(judged.behaviour))
                                         : std::string("null");
  };
  return JsonObject()
      .add("available", part.available ? "true" : "false")
      .add("local", endpointJson(part.local))
      .add("mapped", endpointJson(part.mapped))
      .add("translation", nullableName(translationName(part.translation.value)))
      .add("mapping", behaviour(part.mapping))
      .add("filtering", behaviour(part.filtering))
      .add("servers", serversJson(part.servers))
      .add("reasons", messagesJson(part.reasons, language))
      .text();
}

std::string nat64Json(const Nat64Finding& nat64) {
  return JsonObject()
      .add("prefix", nat64.prefix ? jsonString(nat64.prefix->text()) : "null")
      .add("source", nat64.prefix ? jsonString("dns64") : "null")
      .text();
}

bool ipv6Tested(const Ipv6Part& part) {
  return part.available && (!part.servers.empty() || part.mapped);
}

void addIpv6Lines(std::vector<std::string>& lines, const Report& report, Language language) {
  const auto line = [&](const Message& m) { lines.push_back(say(m, language)); };
  const Ipv6Part& v6 = report.ipv6;
  if (!ipv6Tested(v6)) {
    line(Message(MessageId::TextIpv6Unavailable,
                 {v6.reasons.empty() ? MessageArg(Message(MessageId::TextUnknown))
                                     : MessageArg(v6.reasons.front())}));
  } else {
    lines.push_back(std::string("\r\n") + say(Message(MessageId::TextIpv6Heading), language));
    if (!v6.servers.empty()) {
      const ServerInUse& primary = v6.servers.front();
      line(Message(
          MessageId::TextIpv6Server,
          {primary.name, primary.alternate ? MessageArg(primary.alternate->text())
                                           : MessageArg(Message(MessageId::TextIpv6NoOther))}));
    }
    if (v6.local)
      line(Message(MessageId::TextIpv6Local, {v6.local->text()}));
    if (v6.mapped) {
      line(Message(MessageId::TextIpv6Mapped, {v6.mapped->text()}));
      line(Message(MessageId::TextIpv6Translation,
                   {Message(translationLine(v6.translation.value))}));
      if (v6.translation.value == Translation::Nat66)
        line(Message(MessageId::TextIpv6Line, {Message(mappingLine(v6.mapping.behaviour))}));
      line(Message(MessageId::TextIpv6Line, {Message(filteringLine(v6.filtering.behaviour))}));
    }
    line(Message(
        MessageId::TextIpv6Advice,
        {ipv6AdviceFor(v6.translation.value, v6.mapping.behaviour, v6.filtering.behaviour)}));
  }
  if (report.nat64.prefix) {
    line(Message(MessageId::TextNat64, {report.nat64.prefix->text()}));
    if (report.viaNat64)
      line(Message(MessageId::TextViaNat64));
  } else if (v6.available && report.nat64.reason &&
             report.nat64.reason->id() != MessageId::Nat64NativeIpv4) {
    line(Message(MessageId::TextNat64None, {*report.nat64.reason}));
  }
  if (report.clat == true)
    line(Message(MessageId::TextClat));
}

}  // namespace zelvo
