/*
 * Sends plain requests from one socket to several destinations and collects the mapping each
 * answer reports, so that a NAT which maps by destination shows itself in differing endpoints.
 * start() opens the socket, fills plan_ and keeps the request ids; the answers stay in the engine,
 * and observations() reads them back through those ids. startChangeControls() needs the ids
 * start() left, and addChangeControls() needs both a finished run and the observations made from
 * it.
 */
#include "detect/report/mapping_group.h"

#include <utility>

#include "detect/net/udp_socket.h"

namespace zelvo {

Error MappingGroup::start(TransactionEngine& engine, const GroupHost& host,
                          const ServerInUse& primary, const ServerInUse* second,
                          TransactionEngine::OnArrival onPrimary) {
  auto opened = openGroupSocket(engine, host, MessageId::TestMapping);
  if (!opened)
    return opened.error();
  socket_ = *opened;
  nat64_ = host.nat64;
  const Endpoint& p = primary.endpoint;
  const std::optional<Endpoint>& other = primary.alternate;
  plan_.primary = p;
  plan_.alternate = other;
  if (second)
    plan_.second = second->endpoint;
  // The socket may be bound to a wildcard address, so only its port is taken from it. If either
  // lookup fails, the local endpoint stays empty and the group still starts.
  if (auto own = localAddressToward(p)) {
    if (auto bound = engine.socket(socket_).localEndpoint())
      plan_.local = Endpoint{*own, bound->port};
  }

  const auto ask = [&](const Endpoint& to, const std::string& server,
                       TransactionEngine::OnArrival onArrival = nullptr) {
    const Id id = engine.request(socket_, to, false, false, server, std::move(onArrival));
    inSendOrder_.push_back(id);
    return id;
  };
  // The engine calls this after start() has returned, so the group and the engine must both stay
  // in place until the run ends.
  const auto fromOther = [this, &engine](Id id, const Arrival& arrival) {
    if (onOther_)
      onOther_(arrival.sinceFirstCopy);
    sendControlAfter(engine, id);
  };
  toPrimary_ = ask(p, primary.name, std::move(onPrimary));
  // A1:P1 with alternate A2:P2 adds three requests: A2:P1, A2:P2 and A1:P2. If only the address
  // differs it adds one, if only the port differs one, and an alternate equal to the primary adds
  // none, so no endpoint of this server is asked twice.
  if (other && !(other->address == p.address)) {
    toAlternateAddress_ = ask(Endpoint{other->address, p.port}, primary.name, fromOther);
    if (other->port != p.port)
      toAlternateBoth_ = ask(*other, primary.name, fromOther);
  }
  if (other && other->port != p.port)
    toAlternatePort_ = ask(Endpoint{p.address, other->port}, primary.name, fromOther);
  if (second)
    toSecond_ = ask(second->endpoint, second->name);
  return Error();
}

void MappingGroup::startChangeControls(TransactionEngine& engine, const ServerInUse& primary) {
  if (!canTestFiltering(primary.endpoint, primary.alternate))
    return;
  // This arms sendControlAfter(), which does nothing while the field is empty.
  controlled_ = primary;
  // Answers that came before the engine ran (none do today) open the way as well.
  for (const std::optional<Id>& id : {toAlternateBoth_, toAlternatePort_}) {
    if (id && engine.state(*id).arrival)
      sendControlAfter(engine, *id);
  }
}

void MappingGroup::sendControlAfter(TransactionEngine& engine, Id answered) {
  if (!controlled_)
    return;
  // An answer from A2:P1 matches neither id and sends nothing. The check on the control's own id
  // keeps it to one request, whether the callback or the loop in startChangeControls() gets here
  // first.
  if (toAlternateBoth_ && answered == *toAlternateBoth_ && !changeBoth_)
    changeBoth_ = engine.request(socket_, controlled_->endpoint, true, true, controlled_->name);
  if (toAlternatePort_ && answered == *toAlternatePort_ && !changePort_)
    changePort_ = engine.request(socket_, controlled_->endpoint, false, true, controlled_->name);
}

void MappingGroup::addChangeControls(const TransactionEngine& engine,
                                     const MappingObservations& seen,
                                     FilteringObservations& filtering) const {
  // Answered at all, a refusal included: the server heard the request and said something.
  // Silence counts once a retransmission has left too: a control the pacer held back until the
  // end of the window had no time to be answered.
  const auto answered = [&](Id id) -> std::optional<bool> {
    const auto& state = engine.state(id);
    if (seenOf(state, nat64_) || state.refusedWith)
      return true;
    // One copy sent and silence gives no value; two copies and silence give false.
    if (engine.copiesSent(id) < 2)
      return std::nullopt;
    return false;
  };
  // The NAT lets an answer from there in when this socket's request there kept its mapping.
  const auto open = [&](const Seen& there) {
    // The control goes to the primary, so its answer is sent to the mapping the primary sees. If
    // that is port 40000 and the other endpoint saw 40001, the way in was opened on 40001 only,
    // and silence would prove nothing about the server.
    return there && seen.toPrimary && there->mapped == seen.toPrimary->mapped;
  };
  if (changeBoth_ && open(seen.toAlternateBoth))
    filtering.changeBothAnsweredWhereOpen = answered(*changeBoth_);
  if (changePort_ && open(seen.toAlternatePort))
    filtering.changePortAnsweredWhereOpen = answered(*changePort_);
}

MappingObservations MappingGroup::observations(const TransactionEngine& engine) const {
  const auto seen = [&](const std::optional<Id>& id) -> Seen {
    return id ? seenOf(engine.state(*id), nat64_) : std::nullopt;
  };
  MappingObservations m = plan_;
  m.toPrimary = seen(toPrimary_);
  m.toAlternateAddress = seen(toAlternateAddress_);
  m.toAlternateBoth = seen(toAlternateBoth_);
  m.toAlternatePort = seen(toAlternatePort_);
  m.toSecondServer = seen(toSecond_);
  for (Id id : inSendOrder_) {
    if (engine.copiesSent(id) == 0)
      continue;  // never left, so it took no port
    const Seen s = seen(id);
    // A silent request keeps its empty place: 40000, none, 40002 shows two steps, where 40000,
    // 40002 would look like one jump of two.
    m.portsInSendOrder.push_back(s ? std::optional<std::uint16_t>(s->mapped.port) : std::nullopt);
  }
  return m;
}

bool MappingGroup::settled(const TransactionEngine& engine) const {
  // The change controls are not in this list, so they do not hold the group back; before start()
  // it is empty and the result is true.
  for (Id id : inSendOrder_) {
    if (!engine.state(id).done())
      return false;
  }
  return true;
}

// Dropping the empty places loses the gaps, so predictability is judged from portsInSendOrder
// instead.
std::vector<std::uint16_t> portSequenceOf(const MappingObservations& mapping) {
  std::vector<std::uint16_t> ports;
  for (const std::optional<std::uint16_t>& port : mapping.portsInSendOrder) {
    if (port)
      ports.push_back(*port);
  }
  return ports;
}

}  // namespace zelvo
