#include "detect/report/decision.h"

namespace zelvo {

namespace {

Judged unknown(std::string reason) {
  return Judged{Behaviour::Unknown, std::move(reason)};
}

// Only an answer from exactly the endpoint asked for, and not contradicted by the server's own
// word on where it answered from, shows that the NAT let that endpoint in.
std::optional<std::string> wrongSource(const Answer& answer, const Endpoint& expected,
                                       const char* test) {
  if (!(answer.from == expected)) {
    return std::string("the server answered the ") + test + " request from " + answer.from.text() +
           ", not from " + expected.text() +
           ": it ignores CHANGE-REQUEST, so filtering cannot be "
           "told";
  }
  if (answer.origin && !(*answer.origin == expected)) {
    return std::string("the answer to the ") + test + " request came from " + expected.text() +
           " but names " + answer.origin->text() +
           " as its origin (RESPONSE-ORIGIN): the source was rewritten on the way, so filtering "
           "cannot be told";
  }
  return std::nullopt;
}

// The view of the mapping from one destination, beside the primary's.
struct View {
  const char* name;  // "A2:P1", ...
  Endpoint to;
  const Seen& seen;
};

bool differs(const Seen& view, const Answer& base) {
  return view && !(view->mapped == base.mapped);
}

std::string mappedAt(const View& v) {
  return v.name + std::string(" (") + v.to.text() + ") saw " + v.seen->mapped.text();
}

// Why no view could tell the mapping: what the servers offered and what stayed silent.
std::string untestedMapping(const MappingObservations& seen) {
  std::string why;
  if (!seen.alternate) {
    why = "the primary server names no other address (OTHER-ADDRESS / CHANGED-ADDRESS)";
  } else if (*seen.alternate == seen.primary) {
    why =
        "the primary server names its own address " + seen.primary.text() + " as its other address";
  } else if (seen.alternate->address == seen.primary.address) {
    const Endpoint otherPort{seen.primary.address, seen.alternate->port};
    why = "the primary server's other address " + seen.alternate->text() +
          " has the same IP address, and " +
          (seen.toAlternatePort ? "its other port " + otherPort.text() +
                                      " saw the same mapping, which shows only that the port "
                                      "does not matter"
                                : "its other port " + otherPort.text() + " did not answer");
  } else {
    why = "the server's other address " + seen.alternate->address.text() + " did not answer";
  }
  if (!seen.second)
    return why + ", and there is no second server, so mapping cannot be tested";
  if (seen.second->address == seen.primary.address) {
    return why + ", and the second server " + seen.second->text() +
           " has the primary's IP address, so mapping cannot be tested";
  }
  return why + ", and the second server " + seen.second->text() +
         " did not answer, so mapping cannot be tested";
}

}  // namespace

Judged decideMapping(const MappingObservations& seen) {
  if (!seen.toPrimary)
    return unknown("no answer from the primary server " + seen.primary.text());
  const Answer& base = *seen.toPrimary;
  const Endpoint other = seen.alternate.value_or(seen.primary);
  const View a2p1{"A2:P1", {other.address, seen.primary.port}, seen.toAlternateAddress};
  const View a2p2{"A2:P2", other, seen.toAlternateBoth};
  const View a1p2{"A1:P2", {seen.primary.address, other.port}, seen.toAlternatePort};
  const View second{"the second server", seen.second.value_or(seen.primary), seen.toSecondServer};
  const std::string a1p1 = "A1:P1 (" + seen.primary.text() + ") saw " + base.mapped.text();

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
    return unknown(mappedAt(a2p1) + ", not what " + a1p1 +
                   ": the mapping depends on the destination, but with no answer from another "
                   "port (" +
                   (other.port == seen.primary.port
                        ? "the other address " + other.text() + " has the same port"
                        : "A2:P2 and A1:P2 were silent") +
                   ") whether on the address alone cannot be told");
  }
  // Another mapping where address and port both changed, or toward another server (perhaps
  // another of the NAT's public addresses): dependent, of a kind no view shows.
  for (const View* v : {&a2p2, &second}) {
    if (differs(v->seen, base)) {
      return unknown(mappedAt(*v) + ", not what " + a1p1 +
                     ": the mapping depends on the destination, but whether on the address "
                     "alone cannot be told");
    }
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
    return unknown("no answer from the primary server " + seen.primary.text());
  if (!seen.alternate) {
    return unknown(
        "the primary server names no other address (OTHER-ADDRESS / CHANGED-ADDRESS), so it "
        "cannot be asked to answer from elsewhere and filtering cannot be tested");
  }
  if (seen.alternate->address == seen.primary.address ||
      seen.alternate->port == seen.primary.port) {
    return unknown(
        "the primary server's other address " + seen.alternate->text() + " has the " +
        (seen.alternate->address == seen.primary.address ? "same IP address" : "same port") +
        " as " + seen.primary.text() +
        ", and filtering needs one that differs in both, so filtering cannot be tested");
  }
  const Endpoint both = *seen.alternate;
  const Endpoint portOnly{seen.primary.address, seen.alternate->port};
  // A refusal came back through the NAT from where it was asked: the server said no, and its
  // silence from elsewhere is its own doing.
  const auto refused = [](const Refusal& r, const char* test) {
    return std::string("the server refused the ") + test + " request (error response" +
           (r.code != 0 ? " " + std::to_string(r.code) : std::string()) + " from " + r.from.text() +
           "), so filtering cannot be told";
  };
  if (seen.changeBoth) {
    if (auto wrong = wrongSource(*seen.changeBoth, both, "change-IP-and-port"))
      return unknown(*wrong);
    return Judged{Behaviour::EndpointIndependent, {}};  // changeBoth, from A2:P2 exactly
  }
  if (seen.changeBothRefused)
    return unknown(refused(*seen.changeBothRefused, "change-IP-and-port"));
  if (!seen.alternateAddressAnswers) {
    return unknown("the server's other address " + both.text() +
                   " never answered at all, so its silence to the change-IP-and-port request "
                   "proves nothing about filtering");
  }
  if (seen.changePort) {
    if (auto wrong = wrongSource(*seen.changePort, portOnly, "change-port"))
      return unknown(*wrong);
    return Judged{Behaviour::AddressDependent, {}};  // changeBoth silent, changePort from A1:P2
  }
  if (seen.changePortRefused)
    return unknown(refused(*seen.changePortRefused, "change-port"));
  if (!seen.alternatePortAnswers) {
    return unknown("the server's other port " + portOnly.text() +
                   " never answered at all, so its silence to the change-port request proves "
                   "nothing about filtering");
  }
  return Judged{Behaviour::AddressAndPortDependent, {}};  // both silent, though both answer others
}

JudgedFlag decideNat(const MappingObservations& seen) {
  if (!seen.toPrimary)
    return {std::nullopt, "no mapped address: the primary server did not answer"};
  if (!seen.local)
    return {std::nullopt, "this host's own address toward the server is not known"};
  return {!(seen.toPrimary->mapped == *seen.local), {}};
}

JudgedFlag decideHairpinning(const HairpinObservations& seen, Behaviour mapping,
                             Behaviour filtering) {
  if (seen.arrived)
    return {true, {}};
  if (!seen.firstMapped || !seen.secondMapped) {
    return {std::nullopt, std::string("hairpinning: the primary server did not answer the ") +
                              (seen.firstMapped ? "second" : "first") +
                              " socket, so there was no mapped endpoint to send to"};
  }
  if (!seen.notSent.empty())
    return {std::nullopt, "hairpinning: the probes did not leave (" + seen.notSent + ")"};
  // Each socket sent its probe to the other's mapping, which opens its own filter toward that
  // endpoint. The other's probe comes back from exactly there when the mapping is endpoint
  // independent, and from the NAT's own address whatever the mapping; an endpoint-independent or
  // address-dependent filter lets that in. Otherwise the filter alone can explain the silence.
  if (mapping == Behaviour::EndpointIndependent || filtering == Behaviour::EndpointIndependent ||
      filtering == Behaviour::AddressDependent) {
    return {false, {}};
  }
  return {std::nullopt, std::string("hairpinning: neither probe arrived, but with ") +
                            behaviourName(mapping) + " mapping and " + behaviourName(filtering) +
                            " filtering the NAT's own filter may drop a probe that comes from a "
                            "mapping the socket never sent to, so the silence proves nothing"};
}

JudgedFlag decidePortPreservation(const MappingObservations& seen) {
  if (!seen.toPrimary || !seen.local)
    return {std::nullopt, "port preservation: no mapped port to compare"};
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
  const std::string count = std::to_string(samples.size()) + " new mapping(s) seen";
  if (samples.size() < 3) {
    judged.reason = "port prediction: " + count + ", at least 3 are needed";
    return judged;
  }
  // The step comes from two new mappings with no unanswered request between them.
  std::optional<int> step;
  for (std::size_t i = 1; i < samples.size() && !step; ++i) {
    if (samples[i].unansweredBefore == 0)
      step = samples[i].port - samples[i - 1].port;
  }
  if (!step) {
    judged.reason =
        "port prediction: " + count + ", but an unanswered request lies between every two of them";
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

bool anyAnswer(const ReportObservations& seen) {
  const MappingObservations& m = seen.mapping;
  const FilteringObservations& f = seen.filtering;
  return m.toPrimary || m.toAlternateAddress || m.toAlternateBoth || m.toAlternatePort ||
         m.toSecondServer || f.binding || f.changeBoth || f.changePort ||
         seen.hairpin.firstMapped || seen.hairpin.secondMapped;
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

Verdict verdictFor(const JudgedFlag& nat, Behaviour mapping, Behaviour filtering,
                   const ReportObservations& seen) {
  const MappingObservations& m = seen.mapping;
  if (!m.toPrimary) {
    if (!anyAnswer(seen))
      return {RunOutcome::UdpBlocked, {}};  // no group got any answer at all
    return {RunOutcome::NoServerReachable,
            "verdict: the primary server " + m.primary.text() +
                " answered other requests of the report but not the mapping socket's, so UDP is "
                "not blocked but no verdict can be drawn"};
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

namespace {

// For a NAT the user could open further: what the router part found decides what helps.
std::string openingAdvice(const RouterFacts& router, const char* without) {
  if (router.cgnat) {
    return "你在运营商级 NAT (CGNAT) 之后, 路由器上的端口转发和 UPnP 都无济于事: "
           "可向运营商申请公网 IP。";
  }
  if (router.upnpFound && router.upnpMappingWorks == false) {
    return "路由器已开启 UPnP, 但端口映射测试失败: 请检查路由器的 UPnP 设置, 或为游戏/软件设置"
           "端口转发 (Port Forwarding)。";
  }
  if (router.upnpFound) {
    return "路由器已开启 UPnP: 支持 UPnP 的游戏/软件可自行打开端口; 其余的可在路由器中设置端口"
           "转发 (Port Forwarding)。";
  }
  return without;
}

}  // namespace

std::string adviceFor(RunOutcome outcome, const std::optional<bool>& hairpinning,
                      Behaviour filtering, const RouterFacts& router) {
  std::string advice;
  switch (outcome) {
    case RunOutcome::OpenInternet:
      if (filtering == Behaviour::EndpointIndependent) {
        advice = "无需处理: 本机直接位于公网，任何人都能连接你。";
      } else if (filtering == Behaviour::Unknown) {
        advice =
            "本机直接位于公网, 但未能测定是否有状态防火墙: 如需被动连入, 请确认防火墙放行所用"
            "的 UDP 端口。";
      } else {
        advice =
            "本机位于公网但有状态防火墙: 如需被动连入，请在防火墙中放行所用的 UDP "
            "端口。";
      }
      break;
    case RunOutcome::FullCone:
      advice = "无需处理: 这是对 P2P 最友好的 NAT。";
      break;
    case RunOutcome::RestrictedCone:
    case RunOutcome::PortRestrictedCone:
      advice = openingAdvice(
          router,
          "可在路由器中开启 UPnP 或为游戏/软件设置端口转发 (Port Forwarding)，以获得更开放的 "
          "NAT。");
      break;
    case RunOutcome::Symmetric:
      advice = std::string("P2P 常需中继: ") +
               openingAdvice(router,
                             "请在路由器中开启 UPnP、设置端口转发或 DMZ；若运营商使用 CGNAT，"
                             "可向其申请公网 IP。");
      break;
    case RunOutcome::UdpBlocked:
      advice = "请检查防火墙或路由器是否拦截了 UDP。";
      break;
    case RunOutcome::NoServerReachable:
      advice = "请检查网络连接，或用 --server 指定可用的 STUN 服务器。";
      break;
    case RunOutcome::LocalAddressFailed:
    case RunOutcome::SocketFailed:
      advice = "请检查本机是否允许程序打开 UDP 端口。";
      break;
  }
  if (hairpinning && !*hairpinning && natNumberName(outcome) != nullptr)
    advice += " 局域网内的设备之间请直接用内网地址互联 (路由器不支持回环 Hairpinning)。";
  return advice;
}

}  // namespace zelvo
