#include "detect/router/router_probe.h"

#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include "detect/net/default_gateway.h"
#include "detect/router/port_control_codec.h"

namespace zelvo {

RouterFindings probeRouter(const RouterProbeOptions& options, Deadline silenceEnds,
                           Deadline deadline) {
  RouterFindings findings;
  const Deadline answerBy = std::min(silenceEnds, deadline);
  // Read as a wait returns: the signal ended it only if it came before the wait's own end.
  const auto cutShort = [&] { return stopRaised(options.stop) && Clock::now() < answerBy; };
  if (options.gateway) {
    findings.gateway = options.gateway;
  } else if (auto found = defaultGatewayV4()) {
    findings.gateway = *found;
  } else {
    findings.gatewayError = found.error();
  }
  if (findings.gateway) {
    if (auto local = localAddressToward(Endpoint{*findings.gateway, options.portControlPort}))
      findings.localTowardGateway = local->unmapped();
  }

  // Each task writes only its own member; joining them all orders those writes before return.
  std::vector<std::thread> running;
  const auto start = [&running](std::function<void()> task) {
    try {
      running.emplace_back(task);
    } catch (const std::system_error&) {
      // No thread to be had: the task runs here, still bounded by the deadline.
      task();
    }
  };
  if (findings.gateway) {
    const Endpoint router{*findings.gateway, options.portControlPort};
    if (options.natPmp)
      start([&, router] {
        findings.natPmp = queryNatPmp(router, answerBy, options.stop);
        findings.notWaitedFor.natPmp = !findings.natPmp.found && cutShort();
      });
    if (options.pcp)
      start([&, router] {
        findings.pcp = queryPcp(router, answerBy, options.stop);
        findings.notWaitedFor.pcp = !findings.pcp.found && cutShort();
      });
  } else {
    findings.natPmp.detail = findings.pcp.detail = Message(MessageId::RouterNoGateway);
  }
  if (options.upnp) {
    start([&] {
      findings.upnp =
          queryUpnp(options.upnpOptions, findings.gateway, answerBy, deadline, options.stop);
      findings.notWaitedFor.upnp = findings.upnp.searchCut;
    });
  }
  if (options.hopProbeTarget) {
    start([&] {
      auto report = probeHop(*options.hopProbeTarget, options.hopProbeTtl, answerBy,
                             options.onHopProbeSent, options.stop);
      if (report)
        findings.hop = *report;
      else
        findings.hopError = report.error();
      findings.notWaitedFor.hop = !report && cutShort();
    });
  }
  for (auto& t : running)
    t.join();
  const RouterFindings::NotWaitedFor& cut = findings.notWaitedFor;
  findings.stoppedEarly = cut.natPmp || cut.pcp || cut.upnp || cut.hop;
  return findings;
}

NatLayerObservations observationsFrom(const RouterFindings& f, const StunSideSeen& stun) {
  NatLayerObservations seen;
  const bool upnpIsGateway = f.gateway && f.upnp.device && *f.upnp.device == *f.gateway;
  if (f.natPmp.external)
    seen.routerExternal = f.natPmp.external;
  else if (upnpIsGateway && f.upnp.external && f.upnp.connected != false)
    seen.routerExternal = f.upnp.external;
  seen.routerWithoutPublicAddress =
      (upnpIsGateway && f.upnp.found && f.upnp.externalEmpty && f.upnp.connected.value_or(false)) ||
      (f.natPmp.found && f.natPmp.result == kNatPmpNetworkFailure);
  seen.stunMapped = stun.mapped;
  seen.nat = stun.nat;
  seen.localTowardServer = stun.local;
  seen.localTowardGateway = f.localTowardGateway;
  if (f.hop && f.hop->kind == HopReport::Kind::TimeExceeded)
    seen.hopBehindRouter = f.hop->from;
  return seen;
}

void probeHopOnceMore(RouterFindings& findings, const RouterProbeOptions& options,
                      const StunSideSeen& stun, Deadline firstSent, Deadline latest) {
  // Only silence is worth another copy: a probe that could not be sent fails the same again.
  // Nor once the stop was raised: what the hop could say no longer matters, whether or not the
  // first copy's wait had already run out by then.
  if (findings.hop || !options.hopProbeTarget || stopRaised(options.stop) ||
      findings.hopError.kind() != ErrorKind::TimedOut)
    return;
  if (!hopCouldChangeLayers(observationsFrom(findings, stun)))
    return;
  const Deadline sendAt = std::max(Clock::now(), firstSent + kHopProbeSpacing);
  const Deadline until = std::min(latest, sendAt + kHopOnceMoreWait);
  if (until <= sendAt)
    return;
  std::this_thread::sleep_until(sendAt);
  auto report = probeHop(*options.hopProbeTarget, options.hopProbeTtl, until);
  if (report)
    findings.hop = *report;
  else
    findings.hopError = report.error();
}

}  // namespace zelvo
