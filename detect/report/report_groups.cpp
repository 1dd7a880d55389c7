#include "detect/report/report_groups.h"

#include <array>

#include "detect/engine/discovery.h"
#include "detect/net/udp_socket.h"

namespace zelvo {

namespace {

using Id = TransactionEngine::Id;

// Through NAT64 an answer comes from the synthesized address, while the server names its own
// IPv4 address as its origin: read in the prefix, the two agree again.
Seen seenOf(const TransactionState& state, const std::optional<Nat64Prefix>& nat64) {
  if (!state.arrival || !state.arrival->mapped)
    return std::nullopt;
  std::optional<Endpoint> origin = state.arrival->origin;
  if (nat64 && origin && origin->address.unmapped().isV4() &&
      nat64->contains(state.arrival->from.address))
    origin = Endpoint{nat64->synthesize(origin->address), origin->port};
  return Answer{state.arrival->from, origin, *state.arrival->mapped};
}

// Where this host reaches IPv4 only through NAT64, an IPv4 destination is its synthesized one.
Endpoint reachable(const Endpoint& to, const std::optional<Nat64Prefix>& nat64) {
  if (nat64 && to.address.unmapped().isV4())
    return Endpoint{nat64->synthesize(to.address), to.port};
  return to;
}

}  // namespace

GroupsRun runGroups(const std::vector<ServerInUse>& servers, const Endpoint& local,
                    const std::string& localText, Deadline end, Pacer& pacer,
                    const TraceSink* trace, const std::optional<Nat64Prefix>& nat64) {
  GroupsRun run;
  const ServerInUse& primary = servers.front();
  const Endpoint& p = primary.endpoint;
  const std::optional<Endpoint> other = primary.alternate;
  TransactionEngine engine(end, pacer, trace);
  std::array<std::size_t, 3> sockets{};
  for (std::size_t& s : sockets) {
    auto socket = UdpSocket::bind(Endpoint{local.address, 0});
    if (!socket) {
      run.failure = Message(MessageId::ReasonSocketFailed,
                            {socket.error().within("listen udp " + localText).message()});
      return run;
    }
    s = engine.addSocket(std::move(socket).value());
  }
  const std::size_t mappingSocket = sockets[0], partnerSocket = sockets[1],
                    filteringSocket = sockets[2];

  ReportObservations& seen = run.seen;
  seen.mapping.primary = seen.filtering.primary = p;
  seen.mapping.alternate = seen.filtering.alternate = other;
  if (servers.size() > 1)
    seen.mapping.second = servers[1].endpoint;
  if (auto own = localAddressToward(p)) {
    if (auto bound = engine.socket(mappingSocket).localEndpoint())
      seen.mapping.local = Endpoint{*own, bound->port};
  }

  // Hairpinning starts once both sockets know their mapping: each sends to the other's.
  HairpinObservations& hairpin = seen.hairpin;
  std::vector<Id> hairpinProbes;
  const auto startHairpin = [&] {
    if (!hairpin.firstMapped || !hairpin.secondMapped)
      return;
    const auto arrived = [&](Id, const Arrival&) { hairpin.arrived = true; };
    hairpinProbes.push_back(engine.probeArrival(
        partnerSocket, reachable(*hairpin.firstMapped, nat64), mappingSocket, arrived));
    hairpinProbes.push_back(engine.probeArrival(
        mappingSocket, reachable(*hairpin.secondMapped, nat64), partnerSocket, arrived));
  };

  // The mapping group, in the order the port sequence is read.
  std::vector<Id> mappingIds;
  const Id toPrimary =
      engine.request(mappingSocket, p, false, false, primary.name, [&](Id, const Arrival& arrival) {
        hairpin.firstMapped = arrival.mapped;
        startHairpin();
      });
  mappingIds.push_back(toPrimary);
  std::optional<Id> toAlternateAddress, toAlternateBoth, toAlternatePort, toSecond;
  if (other && !(other->address == p.address)) {
    toAlternateAddress =
        engine.request(mappingSocket, Endpoint{other->address, p.port}, false, false, primary.name);
    mappingIds.push_back(*toAlternateAddress);
    if (other->port != p.port) {
      toAlternateBoth = engine.request(mappingSocket, *other, false, false, primary.name);
      mappingIds.push_back(*toAlternateBoth);
    }
  }
  if (other && other->port != p.port) {
    toAlternatePort =
        engine.request(mappingSocket, Endpoint{p.address, other->port}, false, false, primary.name);
    mappingIds.push_back(*toAlternatePort);
  }
  if (servers.size() > 1) {
    toSecond = engine.request(mappingSocket, servers[1].endpoint, false, false, servers[1].name);
    mappingIds.push_back(*toSecond);
  }

  engine.request(partnerSocket, p, false, false, primary.name, [&](Id, const Arrival& arrival) {
    hairpin.secondMapped = arrival.mapped;
    startHairpin();
  });

  // The filtering socket sends to the primary's address and port only.
  const Id filterBinding = engine.request(filteringSocket, p, false, false, primary.name);
  std::optional<Id> changeBoth, changePort;
  if (differsInBoth(p, other)) {
    changeBoth = engine.request(filteringSocket, p, true, true, primary.name);
    changePort = engine.request(filteringSocket, p, false, true, primary.name);
  }

  if (Error e = engine.run(); e.failed()) {
    run.failure = Message(MessageId::ReasonSocketFailed, {e.message()});
    return run;
  }

  const auto seenOfId = [&](const std::optional<Id>& id) -> Seen {
    return id ? seenOf(engine.state(*id), nat64) : std::nullopt;
  };
  MappingObservations& m = seen.mapping;
  m.toPrimary = seenOfId(toPrimary);
  m.toAlternateAddress = seenOfId(toAlternateAddress);
  m.toAlternateBoth = seenOfId(toAlternateBoth);
  m.toAlternatePort = seenOfId(toAlternatePort);
  m.toSecondServer = seenOfId(toSecond);
  for (Id id : mappingIds) {
    if (engine.copiesSent(id) == 0)
      continue;  // never left, so it took no port
    const Seen s = seenOfId(id);
    m.portsInSendOrder.push_back(s ? std::optional<std::uint16_t>(s->mapped.port) : std::nullopt);
    if (s)
      run.portSequence.push_back(s->mapped.port);
  }
  for (Id id : hairpinProbes) {
    if (engine.copiesSent(id) == 0 && !hairpin.notSent) {
      hairpin.notSent =
          engine.state(id).problem.value_or(Message(MessageId::HairpinNotSentBeforeDeadline));
    }
  }
  FilteringObservations& f = seen.filtering;
  f.binding = seenOfId(filterBinding);
  f.changeBoth = seenOfId(changeBoth);
  f.changePort = seenOfId(changePort);
  const auto refusalOf = [&](const std::optional<Id>& id) -> std::optional<Refusal> {
    if (!id || !engine.state(*id).refusedWith || !engine.state(*id).refusedFrom)
      return std::nullopt;
    return Refusal{*engine.state(*id).refusedFrom, *engine.state(*id).refusedWith};
  };
  f.changeBothRefused = refusalOf(changeBoth);
  f.changePortRefused = refusalOf(changePort);
  f.alternateAddressAnswers = m.toAlternateAddress || m.toAlternateBoth;
  f.alternatePortAnswers = m.toAlternatePort || m.toAlternateBoth;

  return run;
}

}  // namespace zelvo
