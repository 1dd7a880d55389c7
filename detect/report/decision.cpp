#include "detect/report/decision.h"

namespace zelvo {

namespace {

Judged unknown(Message reason) {
  return Judged{Behaviour::Unknown, std::move(reason)};
}

// Only an answer from exactly the endpoint asked for, and not contradicted by the server's own
// word on where it answered from, shows that the NAT let that endpoint in.
std::optional<Message> wrongSource(const Answer& answer, const Endpoint& expected, MessageId test) {
  if (!(answer.from == expected))
    return Message(MessageId::ReportWrongSource,
                   {Message(test), answer.from.text(), expected.text()});
  if (answer.origin && !(*answer.origin == expected)) {
    return Message(MessageId::ReportRewrittenOrigin,
                   {Message(test), expected.text(), answer.origin->text()});
  }
  return std::nullopt;
}

// The view of the mapping from one destination, beside the primary's.
struct View {
  MessageArg name;  // "A2:P1", ...
  Endpoint to;
  const Seen& seen;
};

bool differs(const Seen& view, const Answer& base) {
  return view && !(view->mapped == base.mapped);
}

// Why no view could tell the mapping: what the servers offered and what stayed silent.
Message untestedMapping(const MappingObservations& seen) {
  std::optional<Message> why;
  if (!seen.alternate) {
    why = Message(MessageId::MappingNoOtherAddress);
  } else if (*seen.alternate == seen.primary) {
    why = Message(MessageId::MappingOtherIsItself, {seen.primary.text()});
  } else if (seen.alternate->address == seen.primary.address) {
    // With the primary's own IP, the other address is the other port: one endpoint to name.
    why = Message(seen.toAlternatePort ? MessageId::MappingOtherSameIpSameMapping
                                       : MessageId::MappingOtherSameIpSilent,
                  {seen.alternate->text()});
  } else {
    why = Message(MessageId::MappingOtherAddressSilent, {seen.alternate->address.text()});
  }
  if (!seen.second)
    return Message(MessageId::MappingUntestedNoSecond, {*why});
  if (seen.second->address == seen.primary.address)
    return Message(MessageId::MappingUntestedSecondSameIp, {*why, seen.second->text()});
  return Message(MessageId::MappingUntestedSecondSilent, {*why, seen.second->text()});
}

}  // namespace

Judged decideMapping(const MappingObservations& seen) {
  if (!seen.toPrimary)
    return unknown(Message(MessageId::ReportNoPrimaryAnswer, {seen.primary.text()}));
  const Answer& base = *seen.toPrimary;
  const Endpoint other = seen.alternate.value_or(seen.primary);
  const View a2p1{"A2:P1", {other.address, seen.primary.port}, seen.toAlternateAddress};
  const View a2p2{"A2:P2", other, seen.toAlternateBoth};
  const View a1p2{"A1:P2", {seen.primary.address, other.port}, seen.toAlternatePort};
  const View second{Message(MessageId::ReportSecondServer), seen.second.value_or(seen.primary),
                    seen.toSecondServer};
  // The view that differs from A1:P1, and both mappings.
  const auto against = [&](MessageId id, const View& v, std::optional<MessageArg> extra = {}) {
    std::vector<MessageArg> args{v.name, v.to.text(), v.seen->mapped.text(), seen.primary.text(),
                                 base.mapped.text()};
    if (extra)
      args.push_back(*extra);
    return unknown(Message(id, std::move(args)));
  };

  // Only the port changed and the mapping with it: the mapping depends on the port, which
  // RFC 4787 counts as address-and-port-dependent.
  if (differs(a1p2.seen, base))
    return Judged{Behaviour::AddressAndPortDependent, {}};  // a1p2 against a1p1
  if (a2p1.seen && differs(a2p2.seen, *a2p1.seen))
    return Judged{Behaviour::AddressAndPortDependent, {}};  // a2p2 against a2p1
  if (differs(a2p1.seen, base)) {
    // The address changed and the mapping with it; a port changed without (A2:P2 against A2:P1,
    // or A1:P2 against A1:P1, both equal by now) makes it the address alone.
    if (a2p2.seen || a1p2.seen)
      return Judged{Behaviour::AddressDependent, {}};
    return against(MessageId::MappingDependsNoOtherPort, a2p1,
                   other.port == seen.primary.port
                       ? Message(MessageId::MappingOtherSamePort, {other.text()})
                       : Message(MessageId::MappingOtherPortsSilent));
  }
  // Another mapping where address and port both changed, or toward another server (perhaps
  // another of the NAT's public addresses): dependent, of a kind no view shows.
  for (const View* v : {&a2p2, &second}) {
    if (differs(v->seen, base))
      return against(MessageId::MappingDependsKindUntold, *v);
  }
  // No view differs. The same mapping toward another IP address is endpoint independence.
  if (a2p1.seen || a2p2.seen)
    return Judged{Behaviour::EndpointIndependent, {}};  // a2p1 or a2p2 equal to a1p1
  if (second.seen && !(second.to.address == seen.primary.address))
    return Judged{Behaviour::EndpointIndependent, {}};  // the second server equal to a1p1
  return unknown(untestedMapping(seen));
}

Judged decideFiltering(const FilteringObservations& seen) {
  if (!seen.binding)
    return unknown(Message(MessageId::ReportNoPrimaryAnswer, {seen.primary.text()}));
  if (!seen.alternate)
    return unknown(Message(MessageId::FilteringNoOtherAddress));
  if (seen.alternate->address == seen.primary.address ||
      seen.alternate->port == seen.primary.port) {
    return unknown(Message(seen.alternate->address == seen.primary.address
                               ? MessageId::FilteringOtherSameAddress
                               : MessageId::FilteringOtherSamePort,
                           {seen.alternate->text(), seen.primary.text()}));
  }
  const Endpoint both = *seen.alternate;
  const Endpoint portOnly{seen.primary.address, seen.alternate->port};
  // A refusal came back through the NAT from where it was asked: the server said no, and its
  // silence from elsewhere is its own doing.
  const auto refused = [](const Refusal& r, MessageId test) {
    if (r.code != 0) {
      return Message(MessageId::FilteringRefusedWithCode,
                     {Message(test), std::to_string(r.code), r.from.text()});
    }
    return Message(MessageId::FilteringRefused, {Message(test), r.from.text()});
  };
  if (seen.changeBoth) {
    if (auto wrong = wrongSource(*seen.changeBoth, both, MessageId::ReportTestChangeBoth))
      return unknown(*wrong);
    return Judged{Behaviour::EndpointIndependent, {}};  // changeBoth, from A2:P2 exactly
  }
  if (seen.changeBothRefused)
    return unknown(refused(*seen.changeBothRefused, MessageId::ReportTestChangeBoth));
  if (!seen.alternateAddressAnswers)
    return unknown(Message(MessageId::FilteringOtherAddressSilent, {both.text()}));
  if (seen.changeBothAnsweredWhereOpen == false) {
    return unknown(Message(MessageId::FilteringChangeIgnored,
                           {Message(MessageId::ReportTestChangeBoth), both.text()}));
  }
  if (seen.changePort) {
    if (auto wrong = wrongSource(*seen.changePort, portOnly, MessageId::ReportTestChangePort))
      return unknown(*wrong);
    return Judged{Behaviour::AddressDependent, {}};  // changeBoth silent, changePort from A1:P2
  }
  if (seen.changePortRefused)
    return unknown(refused(*seen.changePortRefused, MessageId::ReportTestChangePort));
  if (!seen.alternatePortAnswers)
    return unknown(Message(MessageId::FilteringOtherPortSilent, {portOnly.text()}));
  if (seen.changePortAnsweredWhereOpen == false) {
    return unknown(Message(MessageId::FilteringChangeIgnored,
                           {Message(MessageId::ReportTestChangePort), portOnly.text()}));
  }
  return Judged{Behaviour::AddressAndPortDependent, {}};  // both silent, though both answer others
}

JudgedFlag decideNat(const MappingObservations& seen) {
  if (!seen.toPrimary)
    return {std::nullopt, Message(MessageId::NatNoMappedAddress)};
  if (!seen.local)
    return {std::nullopt, Message(MessageId::NatLocalUnknown)};
  return {!(seen.toPrimary->mapped == *seen.local), {}};
}

JudgedFlag decideHairpinning(const HairpinObservations& seen, Behaviour mapping,
                             Behaviour filtering) {
  if (seen.arrived)
    return {true, {}};
  if (!seen.firstMapped || !seen.secondMapped) {
    return {std::nullopt, Message(seen.firstMapped ? MessageId::HairpinNoSecondMapping
                                                   : MessageId::HairpinNoFirstMapping)};
  }
  if (seen.notSent)
    return {std::nullopt, Message(MessageId::HairpinNotSent, {*seen.notSent})};
  // Each socket sent its probe to the other's mapping, which opens its own filter toward that
  // endpoint. The other's probe comes back from exactly there when the mapping is endpoint
  // independent, and from the NAT's own address whatever the mapping; an endpoint-independent or
  // address-dependent filter lets that in. Otherwise the filter alone can explain the silence.
  if (mapping == Behaviour::EndpointIndependent || filtering == Behaviour::EndpointIndependent ||
      filtering == Behaviour::AddressDependent) {
    return {false, {}};
  }
  return {std::nullopt, Message(MessageId::HairpinSilenceProvesNothing,
                                {behaviourName(mapping), behaviourName(filtering)})};
}

JudgedFlag decidePortPreservation(const MappingObservations& seen) {
  if (!seen.toPrimary || !seen.local)
    return {std::nullopt, Message(MessageId::PortPreservationNoPort)};
  return {seen.toPrimary->mapped.port == seen.local->port, {}};
}

PortPrediction decidePortPredictable(Behaviour mapping,
                                     const std::vector<std::optional<std::uint16_t>>& ports) {
  struct Sample {
    int port;
    std::size_t unansweredBefore;  // requests left without answer since the last new mapping
  };
  std::vector<Sample> samples;
  std::size_t unanswered = 0;
  for (const std::optional<std::uint16_t>& port : ports) {
    if (!port) {
      ++unanswered;
      continue;
    }
    bool repeat = false;
    for (const Sample& s : samples)
      repeat = repeat || s.port == *port;
    if (repeat)
      continue;  // a mapping the NAT reused
    samples.push_back({*port, unanswered});
    unanswered = 0;
  }
  PortPrediction judged;
  judged.samples = samples.size();
  if (mapping == Behaviour::EndpointIndependent) {
    judged.value = true;  // the mapping decision: one mapping for every destination
    return judged;
  }
  const std::string count = std::to_string(samples.size());
  if (samples.size() < 3) {
    judged.reason = Message(MessageId::PortPredictionTooFew, {count});
    return judged;
  }
  // The step comes from two new mappings with no unanswered request between them.
  std::optional<int> step;
  for (std::size_t i = 1; i < samples.size() && !step; ++i) {
    if (samples[i].unansweredBefore == 0)
      step = samples[i].port - samples[i - 1].port;
  }
  if (!step) {
    judged.reason = Message(MessageId::PortPredictionGaps, {count});
    return judged;
  }
  judged.value = true;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const int delta = samples[i].port - samples[i - 1].port;
    bool fits = false;
    for (std::size_t taken = 0; taken <= samples[i].unansweredBefore; ++taken)
      fits = fits || delta == *step * static_cast<int>(taken + 1);
    judged.value = *judged.value && fits;
  }
  return judged;
}

namespace {

// Any group's plain request to the primary's own address and port answered.
bool primaryAnsweredATest(const ReportObservations& seen) {
  return seen.mapping.toPrimary || seen.filtering.binding || seen.hairpin.firstMapped ||
         seen.hairpin.secondMapped;
}

// The primary answered discovery, then none of the tests' requests to it, as the classic run
// sees UDP blocked when Test 1 goes unanswered: whatever else answered once does not change that.
Verdict udpStopped(const ReportObservations& seen) {
  const MappingObservations& m = seen.mapping;
  const FilteringObservations& f = seen.filtering;
  std::string answered;
  for (const Seen* view : {&m.toAlternateAddress, &m.toAlternateBoth, &m.toAlternatePort,
                           &m.toSecondServer, &f.changeBoth, &f.changePort}) {
    if (!*view)
      continue;
    const std::string from = (*view)->from.text();
    if (answered.find(from) != std::string::npos)
      continue;
    answered += (answered.empty() ? "" : ", ") + from;
  }
  if (answered.empty())
    return {RunOutcome::UdpBlocked, Message(MessageId::VerdictUdpStoppedAll, {m.primary.text()})};
  return {RunOutcome::UdpBlocked,
          Message(MessageId::VerdictUdpStopped, {m.primary.text(), answered})};
}

// Another mapping toward any destination of the mapping socket.
bool anotherMappingSeen(const MappingObservations& seen) {
  for (const Seen* view : {&seen.toAlternateAddress, &seen.toAlternateBoth, &seen.toAlternatePort,
                           &seen.toSecondServer}) {
    if (differs(*view, *seen.toPrimary))
      return true;
  }
  return false;
}

}  // namespace

bool routerStillMatters(Behaviour mapping, Behaviour filtering, bool tcpChangesPerDestination) {
  return mapping != Behaviour::EndpointIndependent || filtering != Behaviour::EndpointIndependent ||
         tcpChangesPerDestination;
}

Verdict verdictFor(const JudgedFlag& nat, Behaviour mapping, Behaviour filtering,
                   const ReportObservations& seen) {
  const MappingObservations& m = seen.mapping;
  if (!m.toPrimary) {
    if (!primaryAnsweredATest(seen))
      return udpStopped(seen);
    return {RunOutcome::NoServerReachable,
            Message(MessageId::VerdictNoMappingAnswer, {m.primary.text()})};
  }
  if (nat.value && !*nat.value)
    return {RunOutcome::OpenInternet, {}};  // the mapped endpoint is the socket's own
  // As the classic run does: another mapping toward any destination is symmetric, also when the
  // kind of dependence could not be told.
  if (mapping == Behaviour::AddressDependent || mapping == Behaviour::AddressAndPortDependent ||
      anotherMappingSeen(m)) {
    return {RunOutcome::Symmetric, {}};
  }
  switch (filtering) {
    case Behaviour::EndpointIndependent:
      return {RunOutcome::FullCone, {}};
    case Behaviour::AddressDependent:
      return {RunOutcome::RestrictedCone, {}};
    case Behaviour::AddressAndPortDependent:
    case Behaviour::Unknown:
      break;
  }
  // Silence, or an answer that proves nothing, is what the classic run calls port-restricted.
  return {RunOutcome::PortRestrictedCone, {}};
}

VerdictBound verdictBound(RunOutcome outcome, Behaviour mapping, Behaviour filtering) {
  if (filtering != Behaviour::Unknown)
    return VerdictBound::Measured;
  switch (outcome) {
    case RunOutcome::OpenInternet:
      return VerdictBound::AtLeast;  // no NAT, but perhaps a stateful firewall
    case RunOutcome::PortRestrictedCone:
      return mapping == Behaviour::Unknown ? VerdictBound::AtLeastUnlessSymmetric
                                           : VerdictBound::AtLeast;
    default:
      return VerdictBound::Measured;
  }
}

const char* behaviourName(Behaviour behaviour) {
  switch (behaviour) {
    case Behaviour::EndpointIndependent:
      return "endpoint-independent";
    case Behaviour::AddressDependent:
      return "address-dependent";
    case Behaviour::AddressAndPortDependent:
      return "address-and-port-dependent";
    case Behaviour::Unknown:
      break;
  }
  return "unknown";
}

const char* verdictName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::OpenInternet:
      return "open-internet";
    case RunOutcome::FullCone:
      return "full-cone";
    case RunOutcome::RestrictedCone:
      return "restricted-cone";
    case RunOutcome::PortRestrictedCone:
      return "port-restricted-cone";
    case RunOutcome::Symmetric:
      return "symmetric";
    case RunOutcome::UdpBlocked:
      return "udp-blocked";
    case RunOutcome::NoServerReachable:
      return "no-server";
    case RunOutcome::LocalAddressFailed:
    case RunOutcome::SocketFailed:
      break;
  }
  return "socket-failed";
}

const char* natNumberName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::FullCone:
      return "NAT 1";
    case RunOutcome::RestrictedCone:
      return "NAT 2";
    case RunOutcome::PortRestrictedCone:
      return "NAT 3";
    case RunOutcome::Symmetric:
      return "NAT 4";
    default:
      return nullptr;
  }
}

const char* firewallName(RunOutcome outcome, Behaviour filtering) {
  if (outcome != RunOutcome::OpenInternet)
    return nullptr;
  switch (filtering) {
    case Behaviour::EndpointIndependent:
      return "none";
    case Behaviour::AddressDependent:
    case Behaviour::AddressAndPortDependent:
      return "stateful";
    case Behaviour::Unknown:
      break;
  }
  return nullptr;
}

const char* consoleGradeName(RunOutcome outcome, Behaviour filtering) {
  switch (outcome) {
    case RunOutcome::OpenInternet:
      // A stateful firewall in front of an open host stops unasked peers as a cone NAT would;
      // untold filtering is the cautious grade, as for the cone verdict.
      return filtering == Behaviour::EndpointIndependent ? "open" : "moderate";
    case RunOutcome::FullCone:
      return "open";
    case RunOutcome::RestrictedCone:
    case RunOutcome::PortRestrictedCone:
      return "moderate";
    case RunOutcome::Symmetric:
      return "strict";
    default:
      return nullptr;
  }
}

std::optional<Message> mappingTestUntold(bool upnpFound, const std::optional<bool>& mappingWorks,
                                         bool tried, const std::optional<Message>& detail) {
  if (mappingWorks)
    return std::nullopt;
  if (!tried)
    return Message(MessageId::ReasonMappingTestNotAsked);
  if (!upnpFound)
    return Message(MessageId::ReasonMappingTestNoIgd);
  return Message(MessageId::ReasonMappingTestStopped,
                 {detail ? MessageArg(*detail) : MessageArg(Message(MessageId::TextUnknown))});
}

namespace {

// For a NAT the user could open further: what the router part found decides what helps.
Message openingAdvice(const RouterFacts& router, MessageId without) {
  if (router.cgnat)
    return Message(MessageId::AdviceCgnat);
  if (router.doubleNat)
    return Message(MessageId::AdviceDoubleNat);
  if (router.noGateway)
    return Message(MessageId::AdviceNoGateway);
  if (router.upnpFound && router.upnpMappingWorks == false)
    return Message(MessageId::AdviceUpnpMappingFails);
  if (router.upnpFound)
    return Message(MessageId::AdviceUpnpOn);
  return Message(without);
}

Message outcomeAdvice(RunOutcome outcome, Behaviour filtering, const RouterFacts& router) {
  switch (outcome) {
    case RunOutcome::OpenInternet:
      if (filtering == Behaviour::EndpointIndependent)
        return Message(MessageId::AdviceOpenNothingToDo);
      return Message(filtering == Behaviour::Unknown ? MessageId::AdviceOpenFirewallUntold
                                                     : MessageId::AdviceOpenFirewall);
    case RunOutcome::FullCone:
      return Message(MessageId::AdviceFullCone);
    case RunOutcome::RestrictedCone:
    case RunOutcome::PortRestrictedCone:
      return openingAdvice(router, MessageId::AdviceCone);
    case RunOutcome::Symmetric:
      return Message(MessageId::AdviceSymmetric,
                     {openingAdvice(router, MessageId::AdviceSymmetricWithout)});
    case RunOutcome::UdpBlocked:
      return Message(MessageId::AdviceUdpBlocked);
    case RunOutcome::NoServerReachable:
      return Message(MessageId::AdviceNoServer);
    case RunOutcome::LocalAddressFailed:
    case RunOutcome::SocketFailed:
      break;
  }
  return Message(MessageId::AdviceSocketFailed);
}

}  // namespace

Message adviceFor(RunOutcome outcome, const std::optional<bool>& hairpinning, Behaviour filtering,
                  const RouterFacts& router) {
  Message advice = outcomeAdvice(outcome, filtering, router);
  if (hairpinning && !*hairpinning && natNumberName(outcome) != nullptr)
    return Message(MessageId::AdviceWithHairpin, {std::move(advice)});
  return advice;
}

}  // namespace zelvo
