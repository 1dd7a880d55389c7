#include "detect/report/report_run.h"

#include <array>
#include <system_error>
#include <thread>

#include "detect/engine/discovery.h"
#include "detect/engine/transaction_engine.h"
#include "detect/net/reachability.h"
#include "detect/net/udp_socket.h"

namespace zelvo {

namespace {

using Id = TransactionEngine::Id;

Seen seenOf(const TransactionState& state) {
  if (!state.arrival || !state.arrival->mapped)
    return std::nullopt;
  return Answer{state.arrival->from, state.arrival->origin, *state.arrival->mapped};
}

}  // namespace

namespace {

Result<UdpSocket> freshSocket(const Endpoint& local) {
  return UdpSocket::bind(Endpoint{local.address, 0});
}

void addReason(Report& report, const std::optional<Message>& reason) {
  if (reason)
    report.reasons.push_back(*reason);
}

// The reason under a heading naming what it explains.
std::optional<Message> headed(MessageId heading, const std::optional<Message>& reason) {
  if (!reason)
    return std::nullopt;
  return Message(heading, {*reason});
}

// The router part on a thread of its own, beside the STUN groups and stopping at their deadline,
// so it adds no wait of its own. Joined on every way out of the report.
class RouterTask {
 public:
  RouterTask(RouterProbeOptions options, std::chrono::nanoseconds window, Deadline deadline)
      : options_(std::move(options)), window_(window) {
    try {
      thread_ = std::thread([this, deadline] { findings_ = probeRouter(options_, deadline); });
    } catch (const std::system_error&) {
      // No thread to be had: result() runs the part itself, after the groups.
    }
  }
  RouterTask(const RouterTask&) = delete;
  RouterTask& operator=(const RouterTask&) = delete;
  ~RouterTask() {
    if (thread_.joinable())
      thread_.join();
  }

  RouterFindings result() {
    if (thread_.joinable())
      thread_.join();
    else
      findings_ = probeRouter(options_, windowFrom(Clock::now(), window_));
    return std::move(findings_);
  }

 private:
  RouterProbeOptions options_;
  std::chrono::nanoseconds window_;
  RouterFindings findings_;
  std::thread thread_;
};

// With --verbose, why each part of the router found what it found: the JSON has no room for it.
void traceRouter(const TraceSink& trace, const RouterFindings& f) {
  if (!trace)
    return;
  const auto line = [&](MessageArg what, const std::optional<MessageArg>& detail) {
    if (detail)
      trace(Message(MessageId::TraceRouterDetail, {std::move(what), *detail}));
  };
  const auto text = [](const std::string& error) {
    return error.empty() ? std::nullopt : std::optional<MessageArg>(error);
  };
  line(Message(MessageId::TraceRouterGatewayName), text(f.gatewayError));
  line("UPnP IGD", f.upnp.detail);
  if (f.upnp.device && f.gateway && !(*f.upnp.device == *f.gateway))
    trace(Message(MessageId::TraceRouterDeviceNotGateway,
                  {f.upnp.device->text(), f.gateway->text()}));
  if (f.upnp.mappingDetail) {
    trace(Message(MessageId::TraceRouterDetail,
                  {Message(MessageId::TraceRouterUpnpMappingName), *f.upnp.mappingDetail}));
  }
  line("NAT-PMP", f.natPmp.detail);
  line("PCP", f.pcp.detail);
  if (f.hop) {
    trace(Message(f.hop->kind == HopReport::Kind::TimeExceeded ? MessageId::TraceRouterHopExceeded
                                                               : MessageId::TraceRouterHopReached,
                  {f.hop->from.text()}));
  }
  line(Message(MessageId::TraceRouterHopName), text(f.hopError));
}

void addRouterPart(Report& report, RouterFindings findings, const TraceSink& trace) {
  traceRouter(trace, findings);
  StunSideSeen stun;
  if (report.mapped)
    stun.mapped = report.mapped->address;
  stun.nat = report.nat;
  if (report.local)
    stun.local = report.local->address;
  NatLayerVerdict layers = assessNatLayers(observationsFrom(findings, stun));
  if (!layers.doubleNat || !layers.cgnat)
    addReason(report, Message(MessageId::ReasonNatLayers, {layers.reason}));
  else if (trace)  // a known answer names its ground too
    trace(Message(MessageId::TraceRouterNatLayers, {layers.reason}));
  report.router = RouterPart{std::move(findings), std::move(layers)};
}

}  // namespace

Report runReport(const ReportOptions& options) {
  const Deadline began = Clock::now();
  Report report;
  const auto finish = [&](RunOutcome outcome, const std::optional<Message>& why = {}) {
    report.outcome = outcome;
    addReason(report, why);
    if (!report.router) {
      addReason(report, Message(options.router ? MessageId::ReasonRouterNotProbed
                                               : MessageId::ReasonRouterOff));
    }
    report.duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
    return report;
  };

  auto local = resolveUdpEndpoint(options.localAddress);
  if (!local)
    return finish(RunOutcome::LocalAddressFailed,
                  Message(MessageId::ReasonLocalAddress, {local.error().message()}));
  Pacer pacer;
  std::vector<NameResolution> names;
  auto servers = discoverServers(options, *local, pacer, names);
  if (!servers)
    return finish(RunOutcome::SocketFailed,
                  Message(MessageId::ReasonSocketFailed, {servers.error().message()}));
  report.servers = servers.value();
  if (report.servers.empty()) {
    // Still worth knowing whether the router can open ports; without a server, no hop target.
    if (options.router) {
      RouterProbeOptions router = *options.router;
      router.hopProbeTarget.reset();
      addRouterPart(report, probeRouter(router, windowFrom(Clock::now(), options.window)),
                    options.trace);
    }
    return finish(RunOutcome::NoServerReachable,
                  explainNoServer(names, routesOut(names), options.window).message);
  }

  const ServerInUse& primary = report.servers.front();
  const Endpoint& p = primary.endpoint;
  const std::optional<Endpoint> other = primary.alternate;

  // The groups: mapping (and the port sequence), the hairpin partner, filtering; the router part
  // beside them, until the same deadline.
  const Deadline groupsEnd = windowFrom(Clock::now(), options.window);
  std::optional<RouterTask> routerTask;
  if (options.router) {
    RouterProbeOptions router = *options.router;
    router.hopProbeTarget = p;
    routerTask.emplace(std::move(router), options.window, groupsEnd);
  }
  TransactionEngine engine(groupsEnd, pacer, &options.trace);
  std::array<std::size_t, 3> sockets{};
  for (std::size_t& s : sockets) {
    auto socket = freshSocket(*local);
    if (!socket)
      return finish(
          RunOutcome::SocketFailed,
          Message(MessageId::ReasonSocketFailed,
                  {socket.error().within("listen udp " + options.localAddress).message()}));
    s = engine.addSocket(std::move(socket).value());
  }
  const std::size_t mappingSocket = sockets[0], partnerSocket = sockets[1],
                    filteringSocket = sockets[2];

  ReportObservations& seen = report.observations;
  seen.mapping.primary = seen.filtering.primary = p;
  seen.mapping.alternate = seen.filtering.alternate = other;
  if (report.servers.size() > 1)
    seen.mapping.second = report.servers[1].endpoint;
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
    hairpinProbes.push_back(
        engine.probeArrival(partnerSocket, *hairpin.firstMapped, mappingSocket, arrived));
    hairpinProbes.push_back(
        engine.probeArrival(mappingSocket, *hairpin.secondMapped, partnerSocket, arrived));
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
  if (report.servers.size() > 1) {
    toSecond = engine.request(mappingSocket, report.servers[1].endpoint, false, false,
                              report.servers[1].name);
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

  if (Error e = engine.run())
    return finish(RunOutcome::SocketFailed, Message(MessageId::ReasonSocketFailed, {e.message()}));

  const auto seenOfId = [&](const std::optional<Id>& id) -> Seen {
    return id ? seenOf(engine.state(*id)) : std::nullopt;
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
      report.portSequence.push_back(s->mapped.port);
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

  report.local = m.local;
  if (m.toPrimary)
    report.mapped = m.toPrimary->mapped;
  const JudgedFlag nat = decideNat(m);
  report.nat = nat.value;
  addReason(report, headed(MessageId::ReasonNat, nat.reason));
  report.mapping = decideMapping(m);
  addReason(report, headed(MessageId::ReasonMapping, report.mapping.reason));
  report.filtering = decideFiltering(f);
  addReason(report, headed(MessageId::ReasonFiltering, report.filtering.reason));
  const JudgedFlag hairpinning =
      decideHairpinning(hairpin, report.mapping.behaviour, report.filtering.behaviour);
  report.hairpinning = hairpinning.value;
  addReason(report, hairpinning.reason);
  const JudgedFlag preservation = decidePortPreservation(m);
  report.portPreservation = preservation.value;
  addReason(report, preservation.reason);
  const PortPrediction predictable =
      decidePortPredictable(report.mapping.behaviour, m.portsInSendOrder);
  report.portPredictable = predictable.value;
  report.portSamples = predictable.samples;
  addReason(report, predictable.reason);
  if (routerTask)
    addRouterPart(report, routerTask->result(), options.trace);
  const Verdict verdict =
      verdictFor(nat, report.mapping.behaviour, report.filtering.behaviour, seen);
  return finish(verdict.outcome, verdict.reason);
}

}  // namespace zelvo
