#include "detect/report/tcp_mapping_group.h"

#include "detect/net/udp_socket.h"

namespace zelvo {

void TcpMappingGroup::start(TransactionEngine& engine, const GroupHost& host,
                            const ServerInUse& primary, const ServerInUse* second) {
  nat64_ = host.nat64;
  const Endpoint& p = primary.endpoint;
  const std::optional<Endpoint>& other = primary.alternate;
  plan_.primary = p;
  plan_.alternate = other;
  if (second)
    plan_.second = second->endpoint;
  Endpoint from{host.local.address, 0};
  const auto ask = [&](const Endpoint& to) {
    const Id id = engine.tcp().request(from, to);
    all_.push_back(id);
    return id;
  };
  toPrimary_ = ask(p);
  // Every other connection from the primary's port: one mapping, seen from many destinations.
  const std::optional<Endpoint> bound = engine.tcp().local(*toPrimary_);
  if (!bound)
    return;
  from.port = bound->port;
  if (auto own = localAddressToward(p))
    plan_.local = Endpoint{*own, bound->port};
  if (other && !(other->address == p.address)) {
    toAlternateAddress_ = ask(Endpoint{other->address, p.port});
    if (other->port != p.port)
      toAlternateBoth_ = ask(*other);
  }
  if (other && other->port != p.port)
    toAlternatePort_ = ask(Endpoint{p.address, other->port});
  if (second)
    toSecond_ = ask(second->endpoint);
}

TcpMappingObservations TcpMappingGroup::observations(const TransactionEngine& engine) const {
  const auto seen = [&](const std::optional<Id>& id) -> Seen {
    return id ? seenOf(engine.tcp().state(*id), nat64_) : std::nullopt;
  };
  TcpMappingObservations o;
  o.asked = toPrimary_.has_value();
  o.views = plan_;
  o.views.toPrimary = seen(toPrimary_);
  o.views.toAlternateAddress = seen(toAlternateAddress_);
  o.views.toAlternateBoth = seen(toAlternateBoth_);
  o.views.toAlternatePort = seen(toAlternatePort_);
  o.views.toSecondServer = seen(toSecond_);
  if (toPrimary_ && !o.views.toPrimary)
    o.primaryProblem = engine.tcp().state(*toPrimary_).problem;
  return o;
}

bool TcpMappingGroup::settled(const TransactionEngine& engine) const {
  for (Id id : all_) {
    if (!engine.tcp().state(id).done())
      return false;
  }
  return true;
}

}  // namespace zelvo
