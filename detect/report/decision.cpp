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

}  // namespace

Judged decideMapping(const MappingObservations& seen) {
  if (!seen.toPrimary)
    return unknown("no answer from the primary server " + seen.primary.text());
  if (!seen.alternate) {
    return unknown(
        "the primary server names no other address (OTHER-ADDRESS / CHANGED-ADDRESS), "
        "so mapping cannot be tested");
  }
  const Endpoint& other = *seen.alternate;
  if (other.address == seen.primary.address) {
    return unknown("the primary server's other address " + other.text() +
                   " has the same IP address, so mapping cannot be tested");
  }
  const Endpoint alternateAddress{other.address, seen.primary.port};
  if (!seen.toAlternateAddress) {
    return unknown("the server's other address " + alternateAddress.text() +
                   " did not answer, so mapping cannot be tested");
  }
  if (seen.toAlternateAddress->mapped == seen.toPrimary->mapped)
    return Judged{Behaviour::EndpointIndependent, {}};
  if (other.port == seen.primary.port) {
    return unknown("the server's other address " + other.text() +
                   " has the same port, so address- and port-dependent mapping cannot be told "
                   "apart");
  }
  if (!seen.toAlternateBoth) {
    return unknown("the server's other address and port " + other.text() +
                   " did not answer, so the kind of dependent mapping cannot be told");
  }
  if (seen.toAlternateBoth->mapped == seen.toAlternateAddress->mapped)
    return Judged{Behaviour::AddressDependent, {}};
  return Judged{Behaviour::AddressAndPortDependent, {}};
}

Judged decideFiltering(const FilteringObservations& seen) {
  if (!seen.binding)
    return unknown("no answer from the primary server " + seen.primary.text());
  if (!seen.alternate || seen.alternate->address == seen.primary.address ||
      seen.alternate->port == seen.primary.port) {
    return unknown(
        "the primary server names no other address that differs in both IP address and port, so "
        "filtering cannot be tested");
  }
  const Endpoint both = *seen.alternate;
  const Endpoint portOnly{seen.primary.address, seen.alternate->port};
  if (seen.changeBoth) {
    if (auto wrong = wrongSource(*seen.changeBoth, both, "change-IP-and-port"))
      return unknown(*wrong);
    return Judged{Behaviour::EndpointIndependent, {}};
  }
  if (!seen.alternateAddressAnswers) {
    return unknown("the server's other address " + both.text() +
                   " never answered at all, so its silence to the change-IP-and-port request "
                   "proves nothing about filtering");
  }
  if (seen.changePort) {
    if (auto wrong = wrongSource(*seen.changePort, portOnly, "change-port"))
      return unknown(*wrong);
    return Judged{Behaviour::AddressDependent, {}};
  }
  if (!seen.alternatePortAnswers) {
    return unknown("the server's other port " + portOnly.text() +
                   " never answered at all, so its silence to the change-port request proves "
                   "nothing about filtering");
  }
  return Judged{Behaviour::AddressAndPortDependent, {}};
}

JudgedFlag decideNat(const MappingObservations& seen) {
  if (!seen.toPrimary)
    return {std::nullopt, "no mapped address: the primary server did not answer"};
  if (!seen.local)
    return {std::nullopt, "this host's own address toward the server is not known"};
  return {!(seen.toPrimary->mapped == *seen.local), {}};
}

JudgedFlag decideHairpinning(const HairpinObservations& seen) {
  if (seen.arrived)
    return {true, {}};
  if (!seen.firstMapped || !seen.secondMapped) {
    return {std::nullopt,
            "hairpinning: no mapped endpoint to send to (the primary server did not answer)"};
  }
  return {false, {}};
}

JudgedFlag decidePortPreservation(const MappingObservations& seen) {
  if (!seen.toPrimary || !seen.local)
    return {std::nullopt, "port preservation: no mapped port to compare"};
  return {seen.toPrimary->mapped.port == seen.local->port, {}};
}

JudgedFlag decidePortPredictable(Behaviour mapping, const std::vector<std::uint16_t>& ports) {
  if (mapping == Behaviour::EndpointIndependent)
    return {true, {}};
  if (ports.size() < 3) {
    return {std::nullopt, "port prediction: " + std::to_string(ports.size()) +
                              " mapped port(s) seen, at least 3 are needed"};
  }
  const int step = static_cast<int>(ports[1]) - static_cast<int>(ports[0]);
  for (std::size_t i = 2; i < ports.size(); ++i) {
    if (static_cast<int>(ports[i]) - static_cast<int>(ports[i - 1]) != step)
      return {false, {}};
  }
  return {true, {}};
}

RunOutcome verdictFor(const JudgedFlag& nat, Behaviour mapping, Behaviour filtering,
                      const MappingObservations& seen) {
  if (!seen.toPrimary)
    return RunOutcome::UdpBlocked;
  if (nat.value && !*nat.value)
    return RunOutcome::OpenInternet;
  // As the classic run does: a second view of the mapping that differs is symmetric even where
  // the primary's other address could not be used.
  const bool secondDiffers =
      seen.toSecondServer && !(seen.toSecondServer->mapped == seen.toPrimary->mapped);
  if (mapping == Behaviour::AddressDependent || mapping == Behaviour::AddressAndPortDependent ||
      (mapping == Behaviour::Unknown && secondDiffers)) {
    return RunOutcome::Symmetric;
  }
  switch (filtering) {
    case Behaviour::EndpointIndependent:
      return RunOutcome::FullCone;
    case Behaviour::AddressDependent:
      return RunOutcome::RestrictedCone;
    case Behaviour::AddressAndPortDependent:
    case Behaviour::Unknown:
      break;
  }
  // Silence, or an answer that proves nothing, is what the classic run calls port-restricted.
  return RunOutcome::PortRestrictedCone;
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
      // A stateful firewall in front of an open host stops unasked peers as a cone NAT would.
      return filtering == Behaviour::EndpointIndependent || filtering == Behaviour::Unknown
                 ? "open"
                 : "moderate";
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

std::string adviceFor(RunOutcome outcome, const std::optional<bool>& hairpinning,
                      Behaviour filtering) {
  std::string advice;
  switch (outcome) {
    case RunOutcome::OpenInternet:
      advice = filtering == Behaviour::EndpointIndependent
                   ? "无需处理: 本机直接位于公网，任何人都能连接你。"
                   : "本机位于公网但有状态防火墙: 如需被动连入，请在防火墙中放行所用的 UDP "
                     "端口。";
      break;
    case RunOutcome::FullCone:
      advice = "无需处理: 这是对 P2P 最友好的 NAT。";
      break;
    case RunOutcome::RestrictedCone:
    case RunOutcome::PortRestrictedCone:
      advice =
          "可在路由器中开启 UPnP 或为游戏/软件设置端口转发 (Port Forwarding)，以获得更开放的 "
          "NAT。";
      break;
    case RunOutcome::Symmetric:
      advice =
          "P2P 常需中继: 请在路由器中开启 UPnP、设置端口转发或 DMZ；若运营商使用 CGNAT，"
          "可向其申请公网 IP。";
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
