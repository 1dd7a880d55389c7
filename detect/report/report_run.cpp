#include "detect/report/report_run.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "detect/engine/discovery.h"
#include "detect/engine/transaction_engine.h"
#include "detect/net/name_resolution.h"
#include "detect/net/reachability.h"
#include "detect/net/udp_socket.h"
#include "detect/report/report_groups.h"

namespace zelvo {

namespace {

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

// The NAT64 lookup and the IPv6 diagnosis on a thread of their own, beside the IPv4 groups. Its
// trace lines are held until it is joined, so the two families' never interleave.
class Ipv6Task {
 public:
  Ipv6Task(const ReportOptions& options, Deadline began, bool lookForNat64)
      : window_(options.window),
        began_(began),
        nat64Lookup_(options.nat64Lookup),
        lookForNat64_(lookForNat64) {
    v6_.list = options;
    v6_.list.servers.insert(v6_.list.servers.end(), options.ipv6Servers.begin(),
                            options.ipv6Servers.end());
    v6_.lookupV6 = options.lookupV6;
    if (options.trace) {
      v6_.list.trace = [held = held_](const Message& line) { held->push_back(line); };
    }
    try {
      thread_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
      // No thread to be had: join() runs it itself, after the IPv4 groups.
    }
  }
  Ipv6Task(const Ipv6Task&) = delete;
  Ipv6Task& operator=(const Ipv6Task&) = delete;
  ~Ipv6Task() {
    if (thread_.joinable())
      thread_.join();
  }

  // Waits for the task (bounded by its own windows) and hands over what it found.
  void join(Report& report, const TraceSink& trace) {
    if (thread_.joinable())
      thread_.join();
    else if (!done_)
      work();
    if (trace) {
      for (const Message& line : *held_)
        trace(line);
    }
    held_->clear();
    report.nat64 = nat64_;
    report.ipv6 = part_;
  }

  // The NAT64 finding as soon as it is there, for the IPv4 groups that go through it; none if it
  // is not there by `deadline`.
  std::optional<Nat64Finding> nat64By(Deadline deadline) {
    std::unique_lock lock(mutex_);
    if (!found_.wait_until(lock, deadline, [&] { return nat64Known_; }))
      return std::nullopt;
    return nat64_;
  }

 private:
  void work() {
    Nat64Finding nat64;
    if (lookForNat64_)
      nat64 = discoverNat64(windowFrom(began_, window_), nat64Lookup_);
    else
      nat64.reason = Message(MessageId::Nat64NativeIpv4);
    {
      const std::lock_guard lock(mutex_);
      nat64_ = std::move(nat64);
      nat64Known_ = true;
    }
    found_.notify_all();
    v6_.nat64 = nat64_.prefix;
    part_ = diagnoseIpv6(v6_);
    done_ = true;
  }

  std::chrono::nanoseconds window_;
  Deadline began_;
  Ipv6Lookup nat64Lookup_;
  bool lookForNat64_;
  Ipv6Options v6_;
  std::shared_ptr<std::vector<Message>> held_ = std::make_shared<std::vector<Message>>();
  std::mutex mutex_;
  std::condition_variable found_;
  bool nat64Known_ = false;
  Nat64Finding nat64_;
  Ipv6Part part_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace

Report runReport(const ReportOptions& options) {
  const Deadline began = Clock::now();
  Report report;
  // This host's families first: without IPv6 there is nothing to wait for on that side.
  HostFamilies host;
  std::optional<Ipv6Task> ipv6Task;
  if (auto addresses = options.localAddresses()) {
    host = hostFamiliesOf(*addresses, options.ipv4Source());
    if (host.ipv6)
      ipv6Task.emplace(options, began, host.needsNat64());
    else
      report.ipv6.reasons.push_back(Message(MessageId::Ipv6ReasonNoAddress));
  } else {
    report.ipv6.reasons.push_back(
        Message(MessageId::Ipv6ReasonAddressesUnreadable, {addresses.error().message()}));
  }
  const auto finish = [&](RunOutcome outcome, const std::optional<Message>& why = {}) {
    report.outcome = outcome;
    if (ipv6Task)
      ipv6Task->join(report, options.trace);
    report.clat = clatFrom(host, report.nat64);
    report.viaNat64 = report.nat64.prefix && !report.servers.empty() &&
                      report.nat64.prefix->contains(report.servers.front().endpoint.address);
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

  const Endpoint& p = report.servers.front().endpoint;
  // An IPv6-only host reached the primary through NAT64: the other addresses the servers named
  // are IPv4 ones, reached through the same prefix.
  std::optional<Nat64Prefix> nat64;
  if (ipv6Task && host.needsNat64() && !p.address.unmapped().isV4()) {
    if (auto found = ipv6Task->nat64By(windowFrom(began, options.window)))
      nat64 = found->prefix;
    if (nat64 && nat64->contains(p.address)) {
      for (ServerInUse& server : report.servers) {
        if (server.alternate && server.alternate->address.unmapped().isV4())
          server.alternate =
              Endpoint{nat64->synthesize(server.alternate->address), server.alternate->port};
      }
    } else {
      nat64.reset();
    }
  }

  // The groups: mapping (and the port sequence), the hairpin partner, filtering; the router part
  // beside them, until the same deadline.
  const Deadline groupsEnd = windowFrom(Clock::now(), options.window);
  std::optional<RouterTask> routerTask;
  if (options.router) {
    RouterProbeOptions router = *options.router;
    router.hopProbeTarget = p;
    routerTask.emplace(std::move(router), options.window, groupsEnd);
  }
  GroupsRun run = runGroups(report.servers, *local, options.localAddress, groupsEnd, pacer,
                            &options.trace, nat64);
  if (run.failure)
    return finish(RunOutcome::SocketFailed, run.failure);
  report.observations = std::move(run.seen);
  report.portSequence = std::move(run.portSequence);
  const ReportObservations& seen = report.observations;
  const MappingObservations& m = seen.mapping;
  const FilteringObservations& f = seen.filtering;
  const HairpinObservations& hairpin = seen.hairpin;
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
