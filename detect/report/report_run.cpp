#include "detect/report/report_run.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "detect/engine/transaction_engine.h"
#include "detect/net/datagram_proxy.h"
#include "detect/net/name_resolution.h"
#include "detect/net/reachability.h"
#include "detect/net/udp_socket.h"
#include "detect/report/report_groups.h"
#include "detect/report/silence_window.h"
#include "detect/servers/discovery.h"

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

// The router part on a thread of its own, beside the STUN groups: it waits for silence no longer
// than they do, so it adds no wait of its own; only a UPnP device that answered may finish its
// calls past them, within --timeout. Joined on every way out of the report. The groups' probes to
// closed ports and to the public address draw ICMP errors from the provider's NAT, which
// rate-limits them: the constructor returns once the hop probe's first copy has left, so its
// Time Exceeded comes before they spend the allowance.
class RouterTask {
 public:
  RouterTask(RouterProbeOptions options, std::chrono::nanoseconds window, Deadline silenceEnds,
             Deadline deadline)
      : options_(std::move(options)), window_(window) {
    options_.stop = &stop_;
    const bool hop = options_.hopProbeTarget.has_value();
    if (hop) {
      options_.onHopProbeSent = [this] {
        {
          const std::lock_guard lock(mutex_);
          hopSent_ = true;
          hopSentAt_ = Clock::now();
        }
        hopSentChanged_.notify_all();
      };
    }
    try {
      thread_ = std::thread([this, silenceEnds, deadline] {
        findings_ = probeRouter(options_, silenceEnds, deadline);
      });
    } catch (const std::system_error&) {
      // No thread to be had: result() runs the part itself, after the groups.
      return;
    }
    if (hop) {
      std::unique_lock lock(mutex_);
      hopSentChanged_.wait_until(lock, silenceEnds, [this] { return hopSent_; });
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

  // Ends the router part's waits for a first answer; what answered is still asked.
  void stop() { stop_.raise(); }

  // When the hop probe's first copy left; joined threads only, so no lock is needed.
  Deadline hopSentAt() const { return hopSentAt_; }
  const RouterProbeOptions& options() const { return options_; }

 private:
  RouterProbeOptions options_;
  std::chrono::nanoseconds window_;
  RouterFindings findings_;
  std::mutex mutex_;
  std::condition_variable hopSentChanged_;
  bool hopSent_ = false;
  StopSignal stop_;
  Deadline hopSentAt_ = Clock::now();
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
  const auto text = [](const Error& error) {
    return error.failed() ? std::optional<MessageArg>(error.message()) : std::nullopt;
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

// Through a proxy the servers saw the proxy's exit, which says nothing of the local router's
// layers: compared with the gateway's own external address it would look like a second NAT.
StunSideSeen stunSideOf(const Report& report, bool throughProxy) {
  StunSideSeen stun;
  if (throughProxy)
    return stun;
  if (report.mapped)
    stun.mapped = report.mapped->address;
  stun.nat = report.nat;
  if (report.local)
    stun.local = report.local->address;
  return stun;
}

void addRouterPart(Report& report, RouterFindings findings, const RouterProbeOptions& options,
                   const StunSideSeen& stun, const TraceSink& trace) {
  traceRouter(trace, findings);
  const UpnpFinding& upnp = findings.upnp;
  addReason(report, mappingTestUntold(upnp.found, upnp.mappingWorks, options.upnpOptions.tryMapping,
                                      upnp.mappingDetail));
  if (findings.stoppedEarly)
    addReason(report, Message(MessageId::ReasonRouterNotWaitedFor));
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
    v6_.hairpin = !options.throughProxy;
    // The IPv6 names are looked up while the IPv4 side tests, within the report's first window
    // as the NAT64 lookup is: silent names must not add a window of their own.
    v6_.list.lookupsEnd = windowFrom(began, options.window);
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

// One report from start to end, in the order its parts are measured.
class ReportRun {
 public:
  explicit ReportRun(const ReportOptions& options) : options_(options), began_(Clock::now()) {}

  Report run() {
    lookAtHost();
    auto local = resolveUdpEndpoint(options_.localAddress);
    if (!local)
      return fail(RunOutcome::LocalAddressFailed,
                  Message(MessageId::ReasonLocalAddress, {local.error().message()}));
    Pacer pacer;
    std::vector<NameResolution> names;
    auto servers = discoverServers(options_, *local, pacer, names);
    if (!servers)
      return fail(RunOutcome::SocketFailed,
                  Message(MessageId::ReasonSocketFailed, {servers.error().message()}));
    report_.servers = servers.value();
    if (report_.servers.empty())
      return withoutServer(names);
    return withGroups(*local, pacer);
  }

 private:
  // This host's families first: without IPv6 there is nothing to wait for on that side.
  void lookAtHost() {
    auto addresses = options_.localAddresses();
    if (!addresses) {
      report_.ipv6.reasons.push_back(
          Message(MessageId::Ipv6ReasonAddressesUnreadable, {addresses.error().message()}));
      return;
    }
    host_ = hostFamiliesOf(*addresses, options_.ipv4Source());
    if (host_.ipv6)
      ipv6Task_.emplace(options_, began_, host_.needsNat64());
    else
      report_.ipv6.reasons.push_back(Message(MessageId::Ipv6ReasonNoAddress));
  }

  // A dual-stack host whose IPv4 UDP goes nowhere may still be answered over IPv6, on the side
  // that ran beside: the verdict is then that side's, and says so.
  Report withoutServer(const std::vector<NameResolution>& names) {
    if (ipv6Task_) {
      ipv6Task_->join(report_, options_.trace);
      if (!report_.ipv6.servers.empty())
        return fromIpv6();
    }
    return withNoServerAtAll(names);
  }

  Report fromIpv6() {
    report_.verdictFromIpv6 = true;
    report_.servers = report_.ipv6.servers;
    report_.observations = report_.ipv6.observations;
    probeRouterWithoutHop();
    const Verdict verdict = judge();
    return finish(verdict.outcome, verdict.reason);
  }

  // Still worth knowing whether the router can open ports; without an IPv4 server, no hop target.
  void probeRouterWithoutHop() {
    if (!options_.router)
      return;
    RouterProbeOptions router = *options_.router;
    router.hopProbeTarget.reset();
    addRouterPart(report_, probeRouter(router, windowFrom(Clock::now(), options_.window)), router,
                  stunSideOf(report_, options_.throughProxy), options_.trace);
  }

  Report withNoServerAtAll(const std::vector<NameResolution>& names) {
    probeRouterWithoutHop();
    report_.noServer = explainNoServer(names, routesOut(names), options_.window);
    return fail(RunOutcome::NoServerReachable, report_.noServer->message);
  }

  // The groups: mapping (and the port sequence), the hairpin partner, filtering; the router part
  // beside them, waiting for silence no longer than they do. A router asked from its own network
  // answers in milliseconds; what that costs is the rare UPnP device that holds its SSDP answer
  // near the whole MX second, and the hop probe's second copy, which must stand more than a
  // second after the first to get past the provider's ICMP rate limit: either leaves an unknown
  // with its reason, never a wrong answer.
  Report withGroups(const Endpoint& local, Pacer& pacer) {
    const std::optional<Nat64Prefix> nat64 = nat64ForGroups();
    const SilenceWindow window = windowForGroups();
    // Through a proxy, each socket's relay takes round trips to open: all of them before the
    // window starts, not one after another inside it.
    const PreparedRelays relays = prepareRelays(groupSocketsWith(!options_.throughProxy),
                                                windowFrom(Clock::now(), options_.window));
    const Deadline now = Clock::now();
    const Deadline groupsEnd = windowFrom(now, window.length);
    const Deadline latest = std::max(groupsEnd, windowFrom(now, options_.window));
    std::optional<RouterTask> routerTask;
    if (options_.router) {
      RouterProbeOptions router = *options_.router;
      router.hopProbeTarget = report_.servers.front().endpoint;
      routerTask.emplace(std::move(router), options_.window, groupsEnd, latest);
    }
    GroupsRun run = runGroups(report_.servers, local, options_.localAddress, groupsEnd, latest,
                              pacer, &options_.trace, nat64, options_.tcp && !options_.throughProxy,
                              !options_.throughProxy);
    if (run.failure)
      return fail(RunOutcome::SocketFailed, *run.failure);
    report_.observations = std::move(run.seen);
    report_.portSequence = std::move(run.portSequence);
    const Verdict verdict = judge();
    if (routerTask) {
      if (!routerStillMatters(report_.mapping.behaviour, report_.filtering.behaviour,
                              report_.tcp.fakeFullCone))
        routerTask->stop();
      RouterFindings findings = routerTask->result();
      const StunSideSeen stun = stunSideOf(report_, options_.throughProxy);
      // Where UDP stopped getting through, that is what the user must hear, and a second copy
      // toward the same server meets the same block: it would only make them wait.
      if (verdict.outcome != RunOutcome::UdpBlocked)
        probeHopOnceMore(findings, routerTask->options(), stun, routerTask->hopSentAt(), latest);
      addRouterPart(report_, std::move(findings), *options_.router, stun, options_.trace);
    }
    return finish(verdict.outcome, verdict.reason);
  }

  // Sized from the slowest round trip discovery saw to the servers the groups use.
  SilenceWindow windowForGroups() {
    std::optional<std::chrono::nanoseconds> slowest;
    for (const ServerInUse& server : report_.servers) {
      if (server.roundTrip)
        slowest = std::max(slowest.value_or(*server.roundTrip), *server.roundTrip);
    }
    SilenceWindow window = silenceWindowFor(slowest, options_.window);
    report_.window = window.length;
    if (options_.trace)
      options_.trace(window.why);
    return window;
  }

  // An IPv6-only host reached the primary through NAT64: the other addresses the servers named
  // are IPv4 ones, reached through the same prefix.
  std::optional<Nat64Prefix> nat64ForGroups() {
    const Endpoint& p = report_.servers.front().endpoint;
    if (!ipv6Task_ || !host_.needsNat64() || p.address.unmapped().isV4())
      return std::nullopt;
    const std::optional<Nat64Finding> found =
        ipv6Task_->nat64By(windowFrom(began_, options_.window));
    if (!found || !found->prefix || !found->prefix->contains(p.address))
      return std::nullopt;
    const Nat64Prefix& nat64 = *found->prefix;
    for (ServerInUse& server : report_.servers) {
      if (server.alternate && server.alternate->address.unmapped().isV4())
        server.alternate =
            Endpoint{nat64.synthesize(server.alternate->address), server.alternate->port};
    }
    return nat64;
  }

  // Every behaviour the groups' observations show, each unknown one with its reason; the
  // verdict they amount to, whose reason comes after the router part's.
  Verdict judge() {
    const ReportObservations& seen = report_.observations;
    const MappingObservations& m = seen.mapping;
    report_.local = m.local;
    if (m.toPrimary)
      report_.mapped = m.toPrimary->mapped;
    const JudgedFlag nat = decideNat(m);
    report_.nat = nat.value;
    addReason(report_, headed(MessageId::ReasonNat, nat.reason));
    report_.mapping = decideMapping(m);
    addReason(report_, headed(MessageId::ReasonMapping, report_.mapping.reason));
    report_.filtering = decideFiltering(seen.filtering);
    addReason(report_, headed(MessageId::ReasonFiltering, report_.filtering.reason));
    if (!options_.throughProxy) {
      const JudgedFlag hairpinning =
          decideHairpinning(seen.hairpin, report_.mapping.behaviour, report_.filtering.behaviour);
      report_.hairpinning = hairpinning.value;
      addReason(report_, hairpinning.reason);
    }
    const JudgedFlag preservation = decidePortPreservation(m);
    report_.portPreservation = preservation.value;
    addReason(report_, preservation.reason);
    const PortPrediction predictable =
        decidePortPredictable(report_.mapping.behaviour, m.portsInSendOrder);
    report_.portPredictable = predictable.value;
    report_.portSamples = predictable.samples;
    addReason(report_, predictable.reason);
    report_.tcp = decideTcpMapping(seen.tcp, report_.mapping.behaviour);
    Verdict verdict = verdictFor(nat, report_.mapping.behaviour, report_.filtering.behaviour, seen);
    // UDP stopped: the verdict's one reason explains every unknown above.
    if (verdict.outcome == RunOutcome::UdpBlocked)
      report_.reasons.clear();
    return verdict;
  }

  // A report that ends before its tests: the failure every mode reports alike.
  Report fail(RunOutcome outcome, const Message& why) {
    report_.failure = ModeFailure{outcome, why};
    return finish(outcome, why);
  }

  // Every way out: the IPv6 side joined, the last reasons, the time it all took.
  Report finish(RunOutcome outcome, const std::optional<Message>& why = {}) {
    report_.outcome = outcome;
    if (ipv6Task_)
      ipv6Task_->join(report_, options_.trace);
    report_.clat = clatFrom(host_, report_.nat64);
    report_.viaNat64 = report_.nat64.prefix && !report_.servers.empty() &&
                       report_.nat64.prefix->contains(report_.servers.front().endpoint.address);
    lookAtRoute();
    addReason(report_, why);
    if (!report_.router) {
      addReason(report_, Message(options_.router ? MessageId::ReasonRouterNotProbed
                                                 : MessageId::ReasonRouterOff));
    }
    addLeftOutThroughProxy();
    report_.duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began_);
    return std::move(report_);
  }

  // What a proxy's relay hides, said last, once the run got as far as its tests.
  void addLeftOutThroughProxy() {
    if (!options_.throughProxy || report_.failure)
      return;
    addReason(report_, Message(MessageId::HairpinThroughProxy));
    if (options_.tcp)
      addReason(report_, Message(MessageId::TcpThroughProxy));
  }

  // Whether a VPN carries the run, from the route toward the primary: only the routing table is
  // asked, so it costs no wait.
  void lookAtRoute() {
    if (report_.servers.empty())
      return;
    auto link = options_.routeInterface(report_.servers.front().endpoint);
    if (!link) {
      addReason(report_, Message(MessageId::ReasonTunnelUnknown, {link.error().message()}));
      return;
    }
    if (isTunnel(*link))
      report_.tunnel = link->name;
  }

  const ReportOptions& options_;
  const Deadline began_;
  Report report_;
  HostFamilies host_;
  std::optional<Ipv6Task> ipv6Task_;
};

}  // namespace

Report runReport(const ReportOptions& options) {
  return ReportRun(options).run();
}

}  // namespace zelvo
