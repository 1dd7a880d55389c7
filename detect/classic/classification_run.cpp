#include "detect/classic/classification_run.h"

#include <chrono>
#include <optional>

#include "detect/base/host_port.h"
#include "detect/net/name_resolution.h"
#include "detect/net/udp_socket.h"

namespace zelvo {

const std::vector<std::string> stunServers = {
    "stun.voipgate.com:3478", "stun.sip.us:3478",       "stun.mixvoip.com:3478",
    "stun.axialys.net:3478",  "stun.m-online.net:3478",
};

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

// The resolver's own words, or, when it never answered, ours in the run's language.
MessageArg whyUnresolved(const std::string& name, bool timedOut, const Error& error) {
  if (!timedOut)
    return error.message();
  auto split = splitHostPort(name);
  return Message(MessageId::NameLookupTimedOut, {split ? split->host : name});
}

// Only a server whose other address differs in both parts can answer a change-IP and a
// change-port request from somewhere we have not sent to.
bool canTestFiltering(const Endpoint& server, const std::optional<Endpoint>& alternate) {
  return alternate && !(alternate->address == server.address) && alternate->port != server.port;
}

class Run {
 public:
  Run(UdpSocket& socket, const RunOptions& options) : socket_(socket), options_(options) {}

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

  // The list in order until two servers answer, preferring those that can test filtering: one
  // that names no usable other address is held back and used only if too few others answer.
  std::vector<ServerInUse> discoverServers() {
    std::vector<ServerInUse> preferred, heldBack;
    std::vector<Endpoint> tried;
    const auto window = std::chrono::duration_cast<Clock::duration>(options_.window);
    names_ = resolveNames(options_.servers, Clock::now() + window, options_.lookup);
    for (const auto& [name, endpoint, timedOut] : names_) {
      if (!endpoint) {
        trace(Message(MessageId::ClassicCannotResolve,
                      {name, whyUnresolved(name, timedOut, endpoint.error())}));
        continue;
      }
      bool seen = false;
      for (const Endpoint& t : tried)
        seen = seen || t == *endpoint;
      if (seen) {
        trace(Message(MessageId::ClassicAlreadyTried, {name, endpoint->text()}));
        continue;
      }
      if (const ServerInUse* lead = leadingCandidate(preferred, heldBack);
          lead != nullptr && onOtherAddressOf(*lead, *endpoint)) {
        trace(Message(MessageId::ClassicSharesOtherAddress, {name, endpoint->text(), lead->name}));
        continue;
      }
      tried.push_back(*endpoint);
      auto reply =
          probe(Message(MessageId::ClassicProbeDiscovery, {name}), *endpoint, false, false);
      if (!reply)
        continue;
      ServerInUse server{name, *endpoint, reply->alternate};
      if (!canTestFiltering(*endpoint, reply->alternate)) {
        trace(reply->alternate ? Message(MessageId::ClassicHeldBackOtherAddress,
                                         {name, reply->alternate->text()})
                               : Message(MessageId::ClassicHeldBackNoOtherAddress, {name}));
        heldBack.push_back(std::move(server));
        continue;
      }
      preferred.push_back(std::move(server));
      if (preferred.size() == 2)
        break;
    }
    for (ServerInUse& server : heldBack) {
      if (preferred.size() == 2)
        break;
      preferred.push_back(std::move(server));
    }
    contacted_ = std::move(tried);
    return preferred;
  }

  // Why discovery found no server, from what it saw.
  NoServerReason whyNoServer() const {
    return explainNoServer(names_, routesOut(names_), options_.window);
  }

  // Whether discovery sent to `address` from this socket: a NAT that filters by address lets in
  // whatever comes from there afterwards, so an answer from it proves nothing about strangers.
  bool contactedInDiscovery(const IpAddress& address) const {
    for (const Endpoint& e : contacted_)
      if (e.address == address)
        return true;
    return false;
  }

 private:
  // The server that would be the primary if discovery ended now.
  static const ServerInUse* leadingCandidate(const std::vector<ServerInUse>& preferred,
                                             const std::vector<ServerInUse>& heldBack) {
    if (!preferred.empty())
      return &preferred.front();
    return heldBack.empty() ? nullptr : &heldBack.front();
  }

  // One operator's two names can put a second server on the primary's other address; asking it
  // before Test 2 would open an address-filtering NAT to the very answer Test 2 waits for.
  static bool onOtherAddressOf(const ServerInUse& lead, const Endpoint& candidate) {
    return lead.alternate && !(lead.alternate->address == lead.endpoint.address) &&
           candidate.address == lead.alternate->address;
  }

  UdpSocket& socket_;
  const RunOptions& options_;
  std::vector<NameResolution> names_;
  std::vector<Endpoint> contacted_;  // every server discovery sent to
};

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
  Run run(socket, options);

  log(Message(MessageId::ClassicConnecting));
  const auto reachable = run.discoverServers();
  seen.servers = reachable;
  if (reachable.empty()) {
    log(Message(MessageId::ClassicNoServer));
    seen.noServer = run.whyNoServer();
    run.trace(seen.noServer->message);
    return finish(RunOutcome::NoServerReachable);
  }
  const ServerInUse& primary = reachable.front();
  log(Message(MessageId::ClassicPrimaryServer, {primary.name}));

  auto test1 = run.probe(Message(MessageId::ClassicProbeTest1), primary.endpoint, false, false);
  if (!test1) {
    log(Message(MessageId::ClassicUdpBlocked));
    return finish(RunOutcome::UdpBlocked);
  }
  const MappedEndpoint mapped = test1->mapped;
  seen.mapped = mapped;
  log(Message(MessageId::ClassicTest1Done,
              {mapped.address.text() + ":" + std::to_string(mapped.port)}));

  // The request leaves from this address; if the server saw the same one, nothing translated it.
  auto own = localAddressToward(primary.endpoint);
  if (own) {
    if (auto bound = socket.localEndpoint())
      seen.local = Endpoint{*own, bound->port};
  }
  if (own && own->text() == mapped.address.text()) {
    return finish(
        writeVerdict(log, RunOutcome::OpenInternet, MessageId::ClassicResultOpenInternet));
  }

  seen.filteringUntested = whyFilteringUntested(primary, test1->alternate);
  if (seen.filteringUntested)
    run.trace(Message(MessageId::ClassicFilteringCannotBeTested, {*seen.filteringUntested}));

  // A second view of our mapping from another address: the second server, or with only one,
  // the other address the primary named (RFC 3489's Test I to CHANGED-ADDRESS). That one is
  // asked at the primary's port: Test 2's unanswered reply came from the other address and port,
  // and a Linux NAT that kept a record of it would give our flow to that very endpoint another
  // port, making a cone look symmetric. A server with one IP and two ports offers only its other
  // port, where Tests 2 and 3 may answer from: that view is taken before them.
  std::optional<Endpoint> secondView;
  bool viewFirst = false;
  if (reachable.size() == 2) {
    secondView = reachable[1].endpoint;
  } else if (test1->alternate && !(test1->alternate->address == primary.endpoint.address)) {
    secondView = Endpoint{test1->alternate->address, primary.endpoint.port};
  } else if (test1->alternate && test1->alternate->port != primary.endpoint.port) {
    secondView = *test1->alternate;
    viewFirst = true;
    seen.filteringUntested =
        Message(MessageId::ClassicOtherAddressOnlyPort, {primary.name, secondView->text()});
  }
  std::optional<Result<StunReply>> second;
  if (viewFirst)
    second =
        run.probe(Message(MessageId::ClassicProbeSecondViewOtherPort), *secondView, false, false);

  log(Message(MessageId::ClassicTest2Start));
  // Only a reply from the server's other address proves that strangers get through; a server
  // that ignores the change request answers from the address we already opened, and one that
  // discovery sent to is no stranger.
  auto test2 = run.probe(Message(MessageId::ClassicProbeTest2), primary.endpoint, true, true);
  const bool test2FromElsewhere = test2 && test2->responder.address != primary.endpoint.address;
  if (test2FromElsewhere && !run.contactedInDiscovery(test2->responder.address)) {
    return finish(writeVerdict(log, RunOutcome::FullCone, MessageId::ClassicResultFullCone,
                               MessageId::ClassicExplainFullCone));
  }
  if (test2FromElsewhere) {
    seen.filteringUntested =
        Message(MessageId::ClassicTest2FromContacted, {test2->responder.text()});
    run.trace(Message(MessageId::ClassicNotStrangers, {*seen.filteringUntested}));
  } else if (test2) {
    seen.changeIgnored =
        Message(MessageId::ClassicChangeIpIgnored, {primary.name, test2->responder.text()});
    run.trace(Message(MessageId::ClassicIgnoresChangeRequest, {*seen.changeIgnored}));
  }

  if (secondView && !viewFirst)
    second = run.probe(Message(MessageId::ClassicProbeSecondView), *secondView, false, false);
  if (secondView) {
    if (*second && !((*second)->mapped == mapped)) {
      return finish(writeVerdict(log, RunOutcome::Symmetric, MessageId::ClassicResultSymmetric,
                                 MessageId::ClassicExplainSymmetric));
    }
  } else {
    run.trace(Message(MessageId::ClassicNoSecondView));
  }

  log(Message(MessageId::ClassicTest3Start));
  auto test3 = run.probe(Message(MessageId::ClassicProbeTest3), primary.endpoint, false, true);
  // After the view at the primary's other port, an answer from there is one the run asked for.
  const bool test3Opened = viewFirst && test3 && test3->responder == *secondView;
  if (test3 && test3->responder.port != primary.endpoint.port && !test3Opened) {
    return finish(writeVerdict(log, RunOutcome::RestrictedCone,
                               MessageId::ClassicResultRestrictedCone,
                               MessageId::ClassicExplainRestrictedCone));
  }
  if (test3 && !test3Opened && !seen.changeIgnored) {
    seen.changeIgnored =
        Message(MessageId::ClassicChangePortIgnored, {primary.name, test3->responder.text()});
    run.trace(Message(MessageId::ClassicIgnoresChangeRequest, {*seen.changeIgnored}));
  }
  return finish(writeVerdict(log, RunOutcome::PortRestrictedCone,
                             MessageId::ClassicResultPortRestrictedCone,
                             MessageId::ClassicExplainPortRestrictedCone));
}

}  // namespace zelvo
