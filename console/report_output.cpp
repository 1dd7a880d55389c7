#include "console/report_output.h"

#include "console/json_writer.h"
#include "detect/report/decision.h"
#include "detect/report/ipv6_decision.h"
#include "detect/router/port_control_codec.h"
#include "detect/text/wording.h"

namespace zelvo {

namespace {

const char* const kRule = "====================================";

std::string endpointJson(const std::optional<Endpoint>& endpoint) {
  return endpoint ? jsonString(endpoint->text()) : "null";
}

std::string nullableName(const char* name) {
  return name != nullptr ? jsonString(name) : "null";
}

std::string serversJson(const std::vector<ServerInUse>& servers) {
  std::vector<std::string> list;
  for (const ServerInUse& s : servers) {
    list.push_back(JsonObject()
                       .add("name", jsonString(s.name))
                       .add("endpoint", jsonString(s.endpoint.text()))
                       .add("alternate", endpointJson(s.alternate))
                       .text());
  }
  return jsonArray(list);
}

std::string messagesJson(const std::vector<Message>& messages, Language language) {
  std::vector<std::string> list;
  for (const Message& m : messages)
    list.push_back(jsonString(say(m, language)));
  return jsonArray(list);
}

// The classic log's verdict line for each outcome, so both read alike.
MessageId verdictLine(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::OpenInternet:
      return MessageId::VerdictOpen;
    case RunOutcome::FullCone:
      return MessageId::VerdictFullCone;
    case RunOutcome::RestrictedCone:
      return MessageId::VerdictRestricted;
    case RunOutcome::PortRestrictedCone:
      return MessageId::VerdictPortRestricted;
    case RunOutcome::Symmetric:
      return MessageId::VerdictSymmetric;
    case RunOutcome::UdpBlocked:
      return MessageId::VerdictUdpBlocked;
    case RunOutcome::NoServerReachable:
      return MessageId::VerdictNoServer;
    case RunOutcome::LocalAddressFailed:
    case RunOutcome::SocketFailed:
      break;
  }
  return MessageId::VerdictSocketFailed;
}

MessageId mappingLine(Behaviour b) {
  switch (b) {
    case Behaviour::EndpointIndependent:
      return MessageId::TextMappingEim;
    case Behaviour::AddressDependent:
      return MessageId::TextMappingAdm;
    case Behaviour::AddressAndPortDependent:
      return MessageId::TextMappingApdm;
    case Behaviour::Unknown:
      break;
  }
  return MessageId::TextMappingUnknown;
}

MessageId filteringLine(Behaviour b) {
  switch (b) {
    case Behaviour::EndpointIndependent:
      return MessageId::TextFilteringEif;
    case Behaviour::AddressDependent:
      return MessageId::TextFilteringAdf;
    case Behaviour::AddressAndPortDependent:
      return MessageId::TextFilteringApdf;
    case Behaviour::Unknown:
      break;
  }
  return MessageId::TextFilteringUnknown;
}

Message yesNo(const std::optional<bool>& value, MessageId yes, MessageId no) {
  return Message(!value ? MessageId::TextUnknown : *value ? yes : no);
}

std::string optionalInt(const std::optional<int>& value) {
  return value ? std::to_string(*value) : "null";
}

std::string addressJson(const std::optional<IpAddress>& address) {
  return address ? jsonString(address->text()) : "null";
}

// "router", "double_nat" and "cgnat"; all three null when the router part did not run.
void addRouterMembers(JsonObject& object, const std::optional<RouterPart>& router) {
  if (!router) {
    object.add("router", "null").add("double_nat", "null").add("cgnat", "null");
    return;
  }
  const RouterFindings& f = router->findings;
  object
      .add("router", JsonObject()
                         .add("gateway", addressJson(f.gateway))
                         .add("upnp", JsonObject()
                                          .add("found", jsonBool(f.upnp.found))
                                          .add("external", addressJson(f.upnp.external))
                                          .add("connected", jsonBool(f.upnp.connected))
                                          .add("mapping_works", jsonBool(f.upnp.mappingWorks))
                                          .text())
                         .add("nat_pmp", JsonObject()
                                             .add("found", jsonBool(f.natPmp.found))
                                             .add("result", optionalInt(f.natPmp.result))
                                             .add("external", addressJson(f.natPmp.external))
                                             .text())
                         .add("pcp", JsonObject()
                                         .add("found", jsonBool(f.pcp.found))
                                         .add("result", optionalInt(f.pcp.result))
                                         .text())
                         .text())
      .add("double_nat", jsonBool(router->layers.doubleNat))
      .add("cgnat", jsonBool(router->layers.cgnat));
}

std::string upnpText(const UpnpFinding& u, Language language) {
  if (!u.found)
    return say(Message(MessageId::TextNotFound), language);
  std::string text = say(Message(MessageId::TextFound), language);
  if (u.external)
    text += say(Message(MessageId::TextUpnpExternal, {u.external->text()}), language);
  else if (u.externalEmpty)
    text += say(Message(MessageId::TextUpnpNoExternal), language);
  if (u.connected) {
    text += say(*u.connected ? Message(MessageId::TextUpnpConnected)
                             : Message(MessageId::TextUpnpNotConnected, {u.connectionStatus}),
                language);
  }
  if (u.mappingWorks) {
    text += say(
        Message(*u.mappingWorks ? MessageId::TextUpnpMappingWorks : MessageId::TextUpnpMappingFails,
                {u.mappingDetail.value_or(Message(MessageId::TextUnknown))}),
        language);
  }
  return text;
}

Message natPmpText(const NatPmpFinding& n) {
  if (!n.found)
    return Message(MessageId::TextNotFound);
  if (n.external)
    return Message(MessageId::TextFoundExternal, {n.external->text()});
  return Message(n.result == kNatPmpNetworkFailure ? MessageId::TextNatPmpNetworkFailure
                                                   : MessageId::TextFoundResult,
                 {optionalInt(n.result)});
}

Message pcpText(const PcpFinding& p) {
  if (!p.found)
    return Message(MessageId::TextNotFound);
  return p.result == 0 ? Message(MessageId::TextFound)
                       : Message(MessageId::TextFoundResult, {optionalInt(p.result)});
}

// One line: the first thing that limits what the user can do decides it.
Message routerAdvice(const Report& report) {
  const RouterFindings& f = report.router->findings;
  const NatLayerVerdict& layers = report.router->layers;
  if (layers.cgnat.value_or(false))
    return Message(MessageId::RouterAdviceCgnat);
  if (layers.doubleNat.value_or(false))
    return Message(MessageId::RouterAdviceDoubleNat);
  // A UPnP IGD whose mapping test failed opens nothing, whatever it claims.
  const bool upnpOpens = f.upnp.found && f.upnp.mappingWorks != false;
  if (upnpOpens || (f.natPmp.found && f.natPmp.external) || (f.pcp.found && f.pcp.result == 0))
    return Message(MessageId::RouterAdviceOpens);
  if (f.upnp.found)
    return Message(MessageId::RouterAdviceUpnpFails,
                   {f.upnp.mappingDetail.value_or(Message(MessageId::TextUnknown))});
  if (report.nat == false)
    return Message(MessageId::RouterAdviceNoNat);
  return Message(MessageId::RouterAdviceNothing);
}

void addRouterLines(std::vector<std::string>& lines, const Report& report, Language language) {
  const auto line = [&](const Message& m) { lines.push_back(say(m, language)); };
  if (!report.router) {
    line(Message(MessageId::TextRouterNotProbed));
    return;
  }
  const RouterFindings& f = report.router->findings;
  line(f.gateway ? Message(MessageId::TextRouterGateway, {f.gateway->text()})
                 : Message(MessageId::TextRouterNoGateway, {f.gatewayError.message()}));
  line(Message(MessageId::TextRouterUpnp, {upnpText(f.upnp, language)}));
  line(Message(MessageId::TextRouterNatPmp, {natPmpText(f.natPmp)}));
  line(Message(MessageId::TextRouterPcp, {pcpText(f.pcp)}));
  line(Message(MessageId::TextRouterLayers,
               {yesNo(report.router->layers.doubleNat, MessageId::TextYes, MessageId::TextNo),
                yesNo(report.router->layers.cgnat, MessageId::TextYes, MessageId::TextNo)}));
  line(Message(MessageId::TextRouterAdvice, {routerAdvice(report)}));
}

RouterFacts routerFactsOf(const Report& report) {
  RouterFacts facts;
  if (report.router) {
    facts.upnpFound = report.router->findings.upnp.found;
    facts.upnpMappingWorks = report.router->findings.upnp.mappingWorks;
    facts.cgnat = report.router->layers.cgnat.value_or(false);
  }
  return facts;
}

Message adviceOf(const Report& report) {
  return adviceFor(report.outcome, report.hairpinning, report.filtering.behaviour,
                   routerFactsOf(report));
}

// The verdict line, and what it rests on when part of it could not be measured.
MessageId verdictText(const Report& report) {
  if (report.outcome == RunOutcome::NoServerReachable && !report.servers.empty())
    return MessageId::VerdictNone;
  switch (verdictBound(report.outcome, report.mapping.behaviour, report.filtering.behaviour)) {
    case VerdictBound::Measured:
      break;
    case VerdictBound::AtLeast:
      if (report.outcome == RunOutcome::OpenInternet)
        return MessageId::VerdictOpenUntold;
      return MessageId::VerdictAtLeastPortRestricted;
    case VerdictBound::AtLeastUnlessSymmetric:
      return MessageId::VerdictAtLeastUnlessSymmetric;
  }
  return verdictLine(report.outcome);
}

// The grade's token ("open", ...) stays as the consoles name it, in every language.
MessageArg gradeText(const Report& report, const char* grade) {
  switch (verdictBound(report.outcome, report.mapping.behaviour, report.filtering.behaviour)) {
    case VerdictBound::Measured:
      break;
    case VerdictBound::AtLeast:
      return Message(MessageId::GradeAtLeast, {grade});
    case VerdictBound::AtLeastUnlessSymmetric:
      return Message(MessageId::GradeAtLeastUnlessStrict, {grade});
  }
  return grade;
}

std::string portsText(const std::vector<std::uint16_t>& ports) {
  std::string out;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    out += (i > 0 ? ", " : "") + std::to_string(ports[i]);
    if (i > 0) {
      const int delta = static_cast<int>(ports[i]) - static_cast<int>(ports[i - 1]);
      out += std::string(" (") + (delta >= 0 ? "+" : "") + std::to_string(delta) + ")";
    }
  }
  return out;
}

std::string familyJson(const std::optional<Endpoint>& endpoint) {
  if (!endpoint)
    return "null";
  return jsonString(endpoint->address.unmapped().isV4() ? "ipv4" : "ipv6");
}

// A server's IPv6 result reads apart from its IPv4 one of the same name.
std::string checkedName(const ServerCheck& c) {
  if (c.endpoint && !c.endpoint->address.unmapped().isV4())
    return c.name + " (IPv6)";
  return c.name;
}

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

// The IPv6 section, the NAT64 and CLAT lines: one line each, and one line of advice.
void addIpv6Lines(std::vector<std::string>& lines, const Report& report, Language language) {
  const auto line = [&](const Message& m) { lines.push_back(say(m, language)); };
  const Ipv6Part& v6 = report.ipv6;
  if (!v6.available) {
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

}  // namespace

namespace {

bool isCone(RunOutcome outcome) {
  return outcome == RunOutcome::FullCone || outcome == RunOutcome::RestrictedCone ||
         outcome == RunOutcome::PortRestrictedCone;
}

// Why a cone verdict's filtering is a bound rather than a measurement, if it is. Full Cone was
// seen: an answer came from somewhere the run had not sent to.
std::optional<Message> filteringNotMeasured(const RunRecord& record) {
  if (!isCone(record.outcome) || record.outcome == RunOutcome::FullCone)
    return std::nullopt;
  if (record.changeIgnored)
    return Message(MessageId::ClassicIgnoresChangeRequest, {*record.changeIgnored});
  return record.filteringUntested;
}

std::optional<std::string> wordedOrNothing(const std::optional<Message>& message,
                                           Language language) {
  if (!message)
    return std::nullopt;
  return say(*message, language);
}

}  // namespace

std::optional<Message> classicWarning(const RunRecord& record) {
  if (!isCone(record.outcome) || record.outcome == RunOutcome::FullCone)
    return std::nullopt;
  if (record.changeIgnored)
    return Message(MessageId::ClassicWarningChangeIgnored, {*record.changeIgnored});
  if (record.filteringUntested)
    return Message(MessageId::ClassicWarningFilteringUntested, {*record.filteringUntested});
  return std::nullopt;
}

std::string classicJson(const RunRecord& record, Language language) {
  const auto untested = wordedOrNothing(filteringNotMeasured(record), language);
  return JsonObject()
      .add("schema", jsonString(kJsonSchema))
      .add("mode", jsonString("classic"))
      .add("verdict", jsonString(verdictName(record.outcome)))
      .add("local", endpointJson(record.local))
      .add("mapped", endpointJson(record.mapped))
      .add("servers", serversJson(record.servers))
      .add("nat_type", nullableName(natNumberName(record.outcome)))
      .add("change_ignored", jsonStringOrNull(wordedOrNothing(record.changeIgnored, language)))
      .add("filtering_tested", isCone(record.outcome) ? (untested ? "false" : "true") : "null")
      .add("filtering_reason", jsonStringOrNull(untested))
      .text();
}

std::string reportJson(const Report& report, Language language) {
  std::vector<std::string> ports;
  for (std::uint16_t p : report.portSequence)
    ports.push_back(std::to_string(p));
  JsonObject object;
  object.add("schema", jsonString(kJsonSchema))
      .add("mode", jsonString("report"))
      .add("verdict", jsonString(verdictName(report.outcome)))
      .add("local", endpointJson(report.local))
      .add("mapped", endpointJson(report.mapped))
      .add("servers", serversJson(report.servers))
      .add("nat", jsonBool(report.nat))
      .add("mapping", jsonString(behaviourName(report.mapping.behaviour)))
      .add("filtering", jsonString(behaviourName(report.filtering.behaviour)))
      .add("hairpinning", jsonBool(report.hairpinning))
      .add("port_preservation", jsonBool(report.portPreservation))
      .add("port_sequence", jsonArray(ports))
      .add("port_predictable", jsonBool(report.portPredictable))
      .add("port_samples", std::to_string(report.portSamples));
  addRouterMembers(object, report.router);
  object.add("ipv6", ipv6Json(report.ipv6, language))
      .add("nat64", nat64Json(report.nat64))
      .add("clat", jsonBool(report.clat));
  return object.add("nat_type", nullableName(natNumberName(report.outcome)))
      .add("console_grade_approx",
           nullableName(consoleGradeName(report.outcome, report.filtering.behaviour)))
      .add("advice", jsonString(say(adviceOf(report), language)))
      .add("reasons", messagesJson(report.reasons, language))
      .add("duration_ms", std::to_string(report.duration.count()))
      .text();
}

std::string checkServersJson(const ServerChecks& checks, Language language) {
  std::vector<std::string> servers;
  for (const ServerCheck& c : checks.servers) {
    servers.push_back(
        JsonObject()
            .add("name", jsonString(c.name))
            .add("endpoint", endpointJson(c.endpoint))
            .add("family", familyJson(c.endpoint))
            .add("reachable", c.reachable ? "true" : "false")
            .add("rtt_ms", c.roundTrip ? std::to_string(c.roundTrip->count()) : "null")
            .add("alternate", endpointJson(c.alternate))
            .add("change_ip", jsonBool(c.changeIp))
            .add("change_port", jsonBool(c.changePort))
            .add("response_port", jsonBool(c.responsePort))
            .add("response_address", jsonBool(c.responseAddress))
            .add("notes", messagesJson(c.notes, language))
            .text());
  }
  JsonObject object;
  object.add("schema", jsonString(kJsonSchema))
      .add("mode", jsonString("check-servers"))
      .add("servers", jsonArray(servers));
  if (checks.failure)
    object.add("error", jsonString(say(checks.failure->message, language)));
  return object.text();
}

std::vector<std::string> reportText(const Report& report, Language language) {
  std::vector<std::string> lines;
  const auto line = [&](const Message& m) { lines.push_back(say(m, language)); };
  if (!report.servers.empty()) {
    const ServerInUse& primary = report.servers.front();
    line(primary.alternate
             ? Message(MessageId::TextPrimary, {primary.name, primary.alternate->text()})
             : Message(MessageId::TextPrimaryNoOther, {primary.name}));
    if (report.servers.size() > 1)
      line(Message(MessageId::TextSecond, {report.servers[1].name}));
  }
  if (report.local)
    line(Message(MessageId::TextLocal, {report.local->text()}));
  if (report.mapped) {
    line(Message(MessageId::TextMapped, {report.mapped->text()}));
    line(Message(MessageId::TextNat,
                 {yesNo(report.nat, MessageId::TextNatYes, MessageId::TextNatNo)}));
    line(Message(mappingLine(report.mapping.behaviour)));
    line(Message(filteringLine(report.filtering.behaviour)));
    line(Message(MessageId::TextHairpin,
                 {yesNo(report.hairpinning, MessageId::TextHairpinYes, MessageId::TextHairpinNo)}));
    line(Message(MessageId::TextPreservation,
                 {yesNo(report.portPreservation, MessageId::TextPreservationYes,
                        MessageId::TextPreservationNo)}));
    const std::string ports = portsText(report.portSequence);
    line(Message(
        MessageId::TextPortSequence,
        {ports.empty() ? MessageArg(Message(MessageId::TextPortsNone)) : ports,
         yesNo(report.portPredictable, MessageId::TextPredictable, MessageId::TextNotPredictable),
         std::to_string(report.portSamples)}));
  }
  addIpv6Lines(lines, report, language);
  addRouterLines(lines, report, language);
  lines.push_back(std::string("\r\n") + kRule);
  line(Message(verdictText(report)));
  if (const char* grade = consoleGradeName(report.outcome, report.filtering.behaviour))
    line(Message(MessageId::TextGrade, {gradeText(report, grade)}));
  line(Message(MessageId::TextAdvice, {adviceOf(report)}));
  lines.push_back(kRule);
  for (const Message& reason : report.reasons)
    line(Message(MessageId::TextReason, {reason}));
  if (report.ipv6.available) {
    for (const Message& reason : report.ipv6.reasons)
      line(Message(MessageId::TextIpv6Reason, {reason}));
  }
  line(Message(MessageId::TextDuration, {std::to_string(report.duration.count())}));
  return lines;
}

std::vector<std::string> checkServersText(const ServerChecks& checks, Language language) {
  std::vector<std::string> lines;
  const auto line = [&](const Message& m) { lines.push_back(say(m, language)); };
  if (checks.failure)
    line(Message(MessageId::CheckProblem, {checks.failure->message}));
  const auto change = [](const std::optional<bool>& v) {
    return Message(!v   ? MessageId::CheckChangeSilent
                   : *v ? MessageId::CheckChangeWorks
                        : MessageId::CheckChangeFails);
  };
  for (const ServerCheck& c : checks.servers) {
    if (!c.reachable) {
      line(Message(MessageId::CheckUnreachable, {checkedName(c)}));
    } else {
      line(Message(MessageId::CheckReachable,
                   {checkedName(c), std::to_string(c.roundTrip ? c.roundTrip->count() : 0),
                    c.alternate ? MessageArg(c.alternate->text())
                                : MessageArg(Message(MessageId::CheckNoOther))}));
      if (c.alternate) {
        line(Message(MessageId::CheckChangeIp, {change(c.changeIp)}));
        line(Message(MessageId::CheckChangePort, {change(c.changePort)}));
      }
      const auto redirect = [&](const std::optional<bool>& v) {
        return v.value_or(false) ? Message(MessageId::CheckRedirectWorks) : change(v);
      };
      line(Message(MessageId::CheckResponsePort, {redirect(c.responsePort)}));
      line(Message(MessageId::CheckResponseAddress, {redirect(c.responseAddress)}));
    }
    for (const Message& note : c.notes)
      line(Message(MessageId::CheckNote, {note}));
  }
  return lines;
}

}  // namespace zelvo
