#include "detect/report/ipv6_part.h"

#include "detect/base/host_port.h"
#include "detect/report/report_groups.h"

namespace zelvo {

namespace {

constexpr const char* kAnyIpv6 = "[::]:0";

bool isPlainIpv6(const IpAddress& address) {
  return !address.isV4() && !address.isV4Mapped();
}

std::string hostOf(const std::string& hostPort) {
  auto split = splitHostPort(hostPort);
  return split ? split->host : hostPort;
}

void addHeaded(Ipv6Part& part, MessageId heading, const std::optional<Message>& reason) {
  if (reason)
    part.reasons.push_back(Message(heading, {*reason}));
}

}  // namespace

void decideIpv6(Ipv6Part& part) {
  const MappingObservations& m = part.observations.mapping;
  part.local = m.local;
  part.mapped = m.toPrimary ? std::optional<Endpoint>(m.toPrimary->mapped) : std::nullopt;
  part.translation = decideTranslation(part.local, part.mapped);
  if (part.translation.reason)
    part.reasons.push_back(*part.translation.reason);
  if (part.translation.value == Translation::None) {
    // Nothing translates: every destination sees this host's own address and port.
    part.mapping = Judged{Behaviour::EndpointIndependent, std::nullopt};
  } else {
    part.mapping = decideMapping(m);
    addHeaded(part, MessageId::ReasonMapping, part.mapping.reason);
  }
  part.filtering = decideFiltering(part.observations.filtering);
  addHeaded(part, MessageId::ReasonFiltering, part.filtering.reason);
  if (part.filtering.behaviour == Behaviour::Unknown &&
      !canTestFiltering(part.observations.filtering.primary, part.observations.filtering.alternate))
    part.reasons.push_back(Message(MessageId::Ipv6ReasonFilteringServers));
}

Ipv6Part diagnoseIpv6(const Ipv6Options& options) {
  Ipv6Part part;
  part.available = true;
  ServerListOptions list = options.list;
  list.localAddress = kAnyIpv6;
  list.enoughAnswers = 2;
  list.ipv6Lookups = true;
  const std::optional<Nat64Prefix> nat64 = options.nat64;
  // Discovery runs within this call, so the flag outlives every lookup that sets it.
  bool dns64Only = false;
  list.lookup = [lookup = options.lookupV6, nat64,
                 &dns64Only](const std::string& name) -> Result<std::vector<Endpoint>> {
    auto endpoints = lookup(name);
    if (!endpoints)
      return endpoints;
    std::vector<Endpoint> plain;
    for (const Endpoint& e : *endpoints) {
      if (!(nat64 && nat64->contains(e.address)))
        plain.push_back(e);
    }
    if (plain.empty()) {
      dns64Only = true;
      return Error("lookup " + hostOf(name) + ": only DNS64's address for an IPv4 server");
    }
    return plain;
  };
  // An address literal never reaches the lookup: IPv4 ones are the IPv4 diagnosis's.
  list.accept = [nat64](const Endpoint& e) {
    return isPlainIpv6(e.address) && !(nat64 && nat64->contains(e.address));
  };
  list.nat64.hasRoute = [](const IpAddress&) { return true; };  // nor through NAT64

  const Endpoint local{IpAddress::v6({}), 0};  // [::]:0
  Pacer pacer;
  std::vector<NameResolution> names;
  auto servers = discoverServers(list, local, pacer, names);
  if (!servers) {
    part.reasons.push_back(Message(MessageId::ReasonSocketFailed, {servers.error().message()}));
    return part;
  }
  part.servers = *servers;
  if (part.servers.empty()) {
    bool anyAddress = false;
    for (const NameResolution& n : names)
      anyAddress = anyAddress || (n.endpoint && list.accept(*n.endpoint));
    part.reasons.push_back(Message(anyAddress  ? MessageId::Ipv6ReasonNoAnswer
                                   : dns64Only ? MessageId::Ipv6ReasonOnlyNat64
                                               : MessageId::Ipv6ReasonNoServer));
    return part;
  }
  const Deadline end = windowFrom(Clock::now(), list.window);
  GroupsRun run = runGroups(part.servers, local, kAnyIpv6, end, end, pacer, &list.trace,
                            std::nullopt, false, options.hairpin);
  if (run.failure) {
    part.reasons.push_back(*run.failure);
    return part;
  }
  part.observations = std::move(run.seen);
  decideIpv6(part);
  return part;
}

}  // namespace zelvo
