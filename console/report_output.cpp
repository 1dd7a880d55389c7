#include "console/report_output.h"

#include "console/behaviour_words.h"
#include "console/ipv6_output.h"
#include "console/json_values.h"
#include "console/json_writer.h"
#include "console/router_output.h"
#include "console/tcp_output.h"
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
    facts.noGateway = !report.router->findings.gateway.has_value();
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

// The grade as the consoles name it ("open", ...), with what it rests on.
MessageArg gradeText(const Report& report, const Message& grade) {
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

// Which family the verdict describes: the primary's, where the run reached one; IPv4 through a
// NAT64 (the mapping is the NAT64's).
std::string verdictFamilyJson(const Report& report) {
  if (report.failure || report.servers.empty())
    return "null";
  if (report.viaNat64)
    return jsonString("ipv4");
  return jsonString(report.servers.front().endpoint.address.unmapped().isV4() ? "ipv4" : "ipv6");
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
      .add("verdict_family", verdictFamilyJson(report))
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
      .add("port_samples", std::to_string(report.portSamples))
      .add("tcp", tcpJson(report.tcp, language));
  object.add("tunnel", report.tunnel ? jsonString(*report.tunnel) : "null");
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
      .add("window_ms", report.window.count() > 0 ? std::to_string(report.window.count()) : "null")
      .text();
}

namespace {

// What a verdict means for games and calls, in one line beside it.
MessageId meaningOf(const Report& report) {
  if (report.outcome == RunOutcome::NoServerReachable && !report.servers.empty())
    return MessageId::MeaningNone;
  switch (report.outcome) {
    case RunOutcome::OpenInternet:
      return MessageId::MeaningOpen;
    case RunOutcome::FullCone:
      return MessageId::MeaningFullCone;
    case RunOutcome::RestrictedCone:
    case RunOutcome::PortRestrictedCone:
      return MessageId::MeaningCone;
    case RunOutcome::Symmetric:
      return MessageId::MeaningSymmetric;
    case RunOutcome::UdpBlocked:
      return MessageId::MeaningUdpBlocked;
    case RunOutcome::NoServerReachable:
    case RunOutcome::LocalAddressFailed:
    case RunOutcome::SocketFailed:
      break;
  }
  return MessageId::MeaningNoTest;
}

// The grade's token in the run's words; the JSON keeps the token itself.
MessageId gradeWord(const std::string& grade) {
  if (grade == "open")
    return MessageId::GradeOpen;
  return grade == "moderate" ? MessageId::GradeModerate : MessageId::GradeStrict;
}

// What a gamer reads first: the verdict, the grade, what it means and what to do, framed by rules
// so that --quiet and scripts find the verdict as the line after the first one.
void addResultBlock(std::vector<std::string>& lines, const Report& report, Language language) {
  const auto line = [&](const Message& m) { lines.push_back(say(m, language)); };
  lines.push_back(kRule);
  line(Message(verdictText(report)));
  if (report.verdictFromIpv6)
    line(Message(MessageId::TextVerdictFromIpv6));
  if (report.tunnel)
    line(Message(MessageId::TextTunnel, {*report.tunnel}));
  if (const char* grade = consoleGradeName(report.outcome, report.filtering.behaviour))
    line(Message(MessageId::TextGrade, {gradeText(report, Message(gradeWord(grade)))}));
  line(Message(MessageId::TextMeaning, {Message(meaningOf(report))}));
  line(Message(MessageId::TextAdvice, {adviceOf(report)}));
  lines.push_back(kRule);
}

void addServerLines(std::vector<std::string>& lines, const Report& report, Language language) {
  if (report.servers.empty())
    return;
  const ServerInUse& primary = report.servers.front();
  lines.push_back(say(
      primary.alternate ? Message(MessageId::TextPrimary, {primary.name, primary.alternate->text()})
                        : Message(MessageId::TextPrimaryNoOther, {primary.name}),
      language));
  if (report.servers.size() > 1)
    lines.push_back(say(Message(MessageId::TextSecond, {report.servers[1].name}), language));
}

// The findings behind the verdict; the port sequence is for whoever traverses NATs by hand.
void addFindingLines(std::vector<std::string>& lines, const Report& report, Language language,
                     bool verbose) {
  const auto line = [&](const Message& m) { lines.push_back(say(m, language)); };
  line(Message(MessageId::TextNat,
               {yesNo(report.nat, MessageId::TextNatYes, MessageId::TextNatNo)}));
  line(Message(mappingLine(report.mapping.behaviour)));
  line(Message(filteringLine(report.filtering.behaviour)));
  line(Message(MessageId::TextHairpin,
               {yesNo(report.hairpinning, MessageId::TextHairpinYes, MessageId::TextHairpinNo)}));
  line(Message(MessageId::TextPreservation,
               {yesNo(report.portPreservation, MessageId::TextPreservationYes,
                      MessageId::TextPreservationNo)}));
  if (!verbose)
    return;
  const std::string ports = portsText(report.portSequence);
  line(Message(
      MessageId::TextPortSequence,
      {ports.empty() ? MessageArg(Message(MessageId::TextPortsNone)) : ports,
       yesNo(report.portPredictable, MessageId::TextPredictable, MessageId::TextNotPredictable),
       std::to_string(report.portSamples)}));
}

}  // namespace

std::vector<std::string> reportText(const Report& report, Language language, bool verbose) {
  std::vector<std::string> lines;
  const auto line = [&](const Message& m) { lines.push_back(say(m, language)); };
  addResultBlock(lines, report, language);
  addServerLines(lines, report, language);
  if (report.local)
    line(Message(MessageId::TextLocal, {report.local->text()}));
  if (report.mapped) {
    line(Message(MessageId::TextMapped, {report.mapped->text()}));
    addFindingLines(lines, report, language, verbose);
    addTcpLines(lines, report.tcp, language);
  }
  addIpv6Lines(lines, report, language);
  addRouterLines(lines, report, language);
  lines.push_back(std::string());
  for (const Message& reason : report.reasons)
    line(Message(MessageId::TextReason, {reason}));
  if (ipv6Tested(report.ipv6)) {
    for (const Message& reason : report.ipv6.reasons)
      line(Message(MessageId::TextIpv6Reason, {reason}));
  }
  line(Message(MessageId::TextDuration, {std::to_string(report.duration.count())}));
  return lines;
}

}  // namespace zelvo
