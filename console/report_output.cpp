#include "console/report_output.h"

#include "console/behaviour_words.h"
#include "console/ipv6_output.h"
#include "console/json_values.h"
#include "console/json_writer.h"
#include "console/router_output.h"
#include "detect/report/decision.h"
#include "detect/text/wording.h"

namespace zelvo {

namespace {

const char* const kRule = "====================================";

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

RouterFacts routerFactsOf(const Report& report) {
  RouterFacts facts;
  if (report.router) {
    facts.upnpFound = report.router->findings.upnp.found;
    facts.upnpMappingWorks = report.router->findings.upnp.mappingWorks;
    facts.cgnat = report.router->layers.cgnat.value_or(false);
    facts.doubleNat = report.router->layers.doubleNat.value_or(false);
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
  if (const char* firewall = firewallName(report.outcome, report.filtering.behaviour);
      firewall != nullptr && std::string(firewall) == "stateful") {
    return MessageId::VerdictOpenFirewall;
  }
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

}  // namespace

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
      .add("firewall", nullableName(firewallName(report.outcome, report.filtering.behaviour)))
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

}  // namespace zelvo
