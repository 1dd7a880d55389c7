#include "detect/classic/classification_run.h"

#include <chrono>
#include <optional>

#include "detect/net/name_resolution.h"
#include "detect/net/udp_socket.h"
#include "detect/servers/discovery_in_order.h"

namespace zelvo {

namespace {

// The verdict stands between two rules, with an empty line above so it stands out in the log.
RunOutcome writeVerdict(const LogSink& log, RunOutcome outcome, MessageId result,
                        std::optional<MessageId> explanation = std::nullopt) {
  log(Message(MessageId::ClassicVerdictOpen));
  log(Message(result));
  if (explanation)
    log(Message(*explanation));
  log(Message(MessageId::ClassicVerdictClose));
  return outcome;
}

// Why what the run says about filtering is not a measurement, if it is not: the primary can
// answer a change request only from somewhere the run has sent to, or from nowhere.
std::optional<Message> whyFilteringUntested(const ServerInUse& primary,
                                            const std::optional<Endpoint>& alternate) {
  if (!alternate || *alternate == primary.endpoint)
    return Message(MessageId::ClassicNoOtherAddress, {primary.name});
  if (alternate->address == primary.endpoint.address)
    return Message(MessageId::ClassicOtherAddressSameIp, {primary.name, alternate->text()});
  if (alternate->port == primary.endpoint.port)
    return Message(MessageId::ClassicOtherAddressSamePort, {primary.name, alternate->text()});
  return std::nullopt;
}

// Where the second view of our mapping is taken, and whether before Tests 2 and 3.
struct SecondView {
  std::optional<Endpoint> at;
  bool first = false;
  std::optional<Message> filteringUntested;  // why, when taking it first leaves filtering untold
};

// A second view of our mapping from another address: the second server, or with only one,
// the other address the primary named (RFC 3489's Test I to CHANGED-ADDRESS). That one is
// asked at the primary's port: Test 2's unanswered reply came from the other address and port,
// and a Linux NAT that kept a record of it would give our flow to that very endpoint another
// port, making a cone look symmetric. A server with one IP and two ports offers only its other
// port, where Tests 2 and 3 may answer from: that view is taken before them.
SecondView secondViewFor(const std::vector<ServerInUse>& reachable,
                         const std::optional<Endpoint>& alternate) {
  const ServerInUse& primary = reachable.front();
  if (reachable.size() == 2)
    return {reachable[1].endpoint, false, std::nullopt};
  if (alternate && !(alternate->address == primary.endpoint.address))
    return {Endpoint{alternate->address, primary.endpoint.port}, false, std::nullopt};
  if (alternate && alternate->port != primary.endpoint.port)
    return {*alternate, true,
            Message(MessageId::ClassicOtherAddressOnlyPort, {primary.name, alternate->text()})};
  return {};
}

class Run {
 public:
  Run(UdpSocket& socket, const RunOptions& options, const LogSink& log, RunRecord& seen)
      : socket_(socket), options_(options), log_(log), seen_(seen) {}

  // Discovery, Test 1, and the tests after it unless nothing translates.
  RunOutcome sequence() {
    log_(Message(MessageId::ClassicConnecting));
    const auto reachable = discoverServers();
    seen_.servers = reachable;
    if (reachable.empty()) {
      log_(Message(MessageId::ClassicNoServer));
      seen_.noServer = explainNoServer(names_, routesOut(names_), options_.window);
      trace(seen_.noServer->message);
      return RunOutcome::NoServerReachable;
    }
    const ServerInUse& primary = reachable.front();
    log_(Message(MessageId::ClassicPrimaryServer, {primary.name}));

    auto test1 = probe(Message(MessageId::ClassicProbeTest1), primary.endpoint, false, false);
    if (!test1) {
      log_(Message(MessageId::ClassicUdpBlocked));
      return RunOutcome::UdpBlocked;
    }
    const MappedEndpoint& mapped = test1->mapped;
    seen_.mapped = mapped;
    // The window's log (Chinese) writes an IPv6 address and its port as it always has, without
    // brackets; the English console writes them in brackets, as an address with a port is written.
    const MessageId mappedForm =
        mapped.address.unmapped().isV4() ? MessageId::ClassicMappedV4 : MessageId::ClassicMappedV6;
    log_(Message(MessageId::ClassicTest1Done,
                 {Message(mappedForm, {mapped.address.text(), std::to_string(mapped.port)})}));

    // The request leaves from this address; if the server saw the same one, nothing translated it.
    auto own = localAddressToward(primary.endpoint);
    if (own) {
      if (auto bound = socket_.localEndpoint())
        seen_.local = Endpoint{*own, bound->port};
    }
    if (own && own->text() == mapped.address.text())
      return writeVerdict(log_, RunOutcome::OpenInternet, MessageId::ClassicResultOpenInternet);

    seen_.filteringUntested = whyFilteringUntested(primary, test1->alternate);
    if (seen_.filteringUntested)
      trace(Message(MessageId::ClassicFilteringCannotBeTested, {*seen_.filteringUntested}));
    return behindNat(reachable, *test1);
  }

 private:
  void trace(const Message& line) const {
    if (options_.trace)
      options_.trace(line);
  }

  // One probe, with its outcome on the trace.
  Result<StunReply> probe(const Message& what, const Endpoint& to, bool changeIP, bool changePort) {
    const ExchangeOptions exchange{options_.window, &options_.trace};
    auto reply = sendStunRequest(socket_, to, changeIP, changePort, exchange);
    if (!reply) {
      trace(Message(MessageId::ClassicProbeNoReply, {what, to.text(), reply.error().message()}));
    } else {
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(reply->roundTrip);
      trace(Message(MessageId::ClassicProbeReply,
                    {what, to.text(), reply->responder.text(), std::to_string(ms.count()),
                     reply->mapped.text()}));
    }
    return reply;
  }

  // The list in order until two servers answer, preferring those that can test filtering.
  std::vector<ServerInUse> discoverServers() {
    const auto window = std::chrono::duration_cast<Clock::duration>(options_.window);
    const Deadline deadline = Clock::now() + window;
    names_ = resolveNames(options_.servers, deadline, options_.lookup);
    routeLiteralsThroughNat64(names_, deadline, options_.nat64, options_.trace);
    const auto ask = [this](const std::string& name,
                            const Endpoint& endpoint) -> std::optional<ServerInUse> {
      auto reply = probe(Message(MessageId::ClassicProbeDiscovery, {name}), endpoint, false, false);
      if (!reply)
        return std::nullopt;
      return ServerInUse{name, endpoint, reply->alternate};
    };
    InOrderDiscovery found = discoverInOrder(names_, ask, options_.trace);
    contacted_ = std::move(found.contacted);
    return std::move(found.servers);
  }

  // Whether discovery sent to `address` from this socket: a NAT that filters by address lets in
  // whatever comes from there afterwards, so an answer from it proves nothing about strangers.
  bool contactedInDiscovery(const IpAddress& address) const {
    for (const Endpoint& e : contacted_)
      if (e.address == address)
        return true;
    return false;
  }

  // Tests 2 and 3 and the second view, once Test 1 found a translated mapping.
  RunOutcome behindNat(const std::vector<ServerInUse>& reachable, const StunReply& test1) {
    const ServerInUse& primary = reachable.front();
    const SecondView view = secondViewFor(reachable, test1.alternate);
    const std::optional<Endpoint>& secondView = view.at;
    const bool viewFirst = view.first;
    if (view.filteringUntested)
      seen_.filteringUntested = view.filteringUntested;
    std::optional<Result<StunReply>> second;
    if (viewFirst)
      second =
          probe(Message(MessageId::ClassicProbeSecondViewOtherPort), *secondView, false, false);

    log_(Message(MessageId::ClassicTest2Start));
    // Only a reply from the server's other address proves that strangers get through; a server
    // that ignores the change request answers from the address we already opened, and one that
    // discovery sent to is no stranger.
    auto test2 = probe(Message(MessageId::ClassicProbeTest2), primary.endpoint, true, true);
    const bool test2FromElsewhere = test2 && test2->responder.address != primary.endpoint.address;
    if (test2FromElsewhere && !contactedInDiscovery(test2->responder.address)) {
      return writeVerdict(log_, RunOutcome::FullCone, MessageId::ClassicResultFullCone,
                          MessageId::ClassicExplainFullCone);
    }
    if (test2FromElsewhere) {
      seen_.filteringUntested =
          Message(MessageId::ClassicTest2FromContacted, {test2->responder.text()});
      trace(Message(MessageId::ClassicNotStrangers, {*seen_.filteringUntested}));
    } else if (test2) {
      seen_.changeIgnored =
          Message(MessageId::ClassicChangeIpIgnored, {primary.name, test2->responder.text()});
      trace(Message(MessageId::ClassicIgnoresChangeRequest, {*seen_.changeIgnored}));
    }

    if (secondView && !viewFirst)
      second = probe(Message(MessageId::ClassicProbeSecondView), *secondView, false, false);
    if (secondView) {
      if (*second && !((*second)->mapped == test1.mapped)) {
        return writeVerdict(log_, RunOutcome::Symmetric, MessageId::ClassicResultSymmetric,
                            MessageId::ClassicExplainSymmetric);
      }
    } else {
      trace(Message(MessageId::ClassicNoSecondView));
    }

    log_(Message(MessageId::ClassicTest3Start));
    auto test3 = probe(Message(MessageId::ClassicProbeTest3), primary.endpoint, false, true);
    // After the view at the primary's other port, an answer from there is one the run asked for.
    const bool test3Opened = viewFirst && test3 && test3->responder == *secondView;
    if (test3 && test3->responder.port != primary.endpoint.port && !test3Opened) {
      return writeVerdict(log_, RunOutcome::RestrictedCone, MessageId::ClassicResultRestrictedCone,
                          MessageId::ClassicExplainRestrictedCone);
    }
    if (test3 && !test3Opened && !seen_.changeIgnored) {
      seen_.changeIgnored =
          Message(MessageId::ClassicChangePortIgnored, {primary.name, test3->responder.text()});
      trace(Message(MessageId::ClassicIgnoresChangeRequest, {*seen_.changeIgnored}));
    }
    return writeVerdict(log_, RunOutcome::PortRestrictedCone,
                        MessageId::ClassicResultPortRestrictedCone,
                        MessageId::ClassicExplainPortRestrictedCone);
  }

  UdpSocket& socket_;
  const RunOptions& options_;
  const LogSink& log_;
  RunRecord& seen_;
  std::vector<NameResolution> names_;
  std::vector<Endpoint> contacted_;  // every server discovery sent to
};

}  // namespace

RunOutcome classificationRun(const LogSink& log, const RunOptions& options, RunRecord* record) {
  RunRecord scratch;
  RunRecord& seen = record != nullptr ? *record : scratch;
  seen = RunRecord{};
  const auto finish = [&seen](RunOutcome outcome) { return seen.outcome = outcome; };

  auto local = resolveUdpEndpoint(options.localAddress);
  if (!local) {
    log(Message(MessageId::ClassicLocalAddressFailed, {local.error().message()}));
    return finish(RunOutcome::LocalAddressFailed);
  }
  auto opened = UdpSocket::bind(*local);
  if (!opened) {
    log(Message(MessageId::ClassicListenFailed,
                {opened.error().within("listen udp " + options.localAddress).message()}));
    return finish(RunOutcome::SocketFailed);
  }
  UdpSocket socket = std::move(opened).value();
  return finish(Run(socket, options, log, seen).sequence());
}

}  // namespace zelvo
