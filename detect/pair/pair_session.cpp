#include "detect/pair/pair_session.h"

#include <atomic>
#include <future>

#include "detect/base/secure_random.h"
#include "detect/engine/stun_exchange.h"
#include "detect/engine/transaction_engine.h"
#include "detect/net/name_resolution.h"
#include "detect/pair/tcp_path.h"
#include "detect/pair/tcp_port_choice.h"

namespace zelvo {

namespace {

void addCandidate(PairCode& code, CandidateKind kind, const Endpoint& endpoint) {
  if (endpoint.port == 0 || endpoint.address.isUnspecified())
    return;
  for (const Candidate& c : code.candidates) {
    if (c.endpoint == endpoint)
      return;  // a public address on the host itself: one candidate is enough
  }
  if (code.candidates.size() < kMaxCodeCandidates)
    code.candidates.push_back(Candidate{kind, endpoint});
}

// Host candidates: the address each family would leave from. Routing is asked, nothing is sent;
// a family with no route gives none. The IPv6 destination is a documentation address: only the
// route to it is looked up.
void addHostCandidates(PairSide& side, std::uint16_t port) {
  if (side.primary) {
    if (auto own = localAddressToward(*side.primary))
      addCandidate(side.code, CandidateKind::Host, Endpoint{own->unmapped(), port});
  }
  std::array<std::uint8_t, 16> v6{0x20, 0x01, 0x0d, 0xb8};
  v6[15] = 1;
  if (auto own = localAddressToward(Endpoint{IpAddress::v6(v6), 3478}); own && !own->isV4Mapped())
    addCandidate(side.code, CandidateKind::Host, Endpoint{*own, port});
}

// What the router part found of the path out, for the opening datagrams.
int openingHopsOf(const Report& report) {
  if (!report.router)
    return openingHopsFor(false, std::nullopt);
  const auto& hop = report.router->findings.hop;
  return openingHopsFor(hop && hop->kind == HopReport::Kind::Reached,
                        report.router->layers.doubleNat);
}

// The TCP port takes the UDP socket's number when it is free: a NAT that keeps ports keeps both.
void openTcpPort(PairSide& side, std::uint16_t udpPort) {
  auto hold = TcpPortHold::bind(Endpoint{IpAddress::v4({0, 0, 0, 0}), udpPort});
  if (!hold)
    hold = TcpPortHold::bind(Endpoint{IpAddress::v4({0, 0, 0, 0}), 0});
  if (!hold) {
    side.tcpSocketFailed = Message(MessageId::PairTcpSocketFailed, {hold.error().message()});
    return;
  }
  side.code.tcpPort = hold->port();
  side.tcpPort.emplace(std::move(hold).value());
}

// The port the code names for TCP, from that binding's answer, given the grace past the UDP one.
void settleTcpPort(PairSide& side, std::future<std::optional<Endpoint>>& mapped,
                   std::atomic<bool>& stop) {
  if (!side.tcpPort || !mapped.valid())
    return;
  mapped.wait_for(kTcpPortGrace);
  stop = true;
  const TcpPortChoice choice = chooseTcpPort(side.tcpPort->port(), mapped.get());
  side.code.tcpPort = choice.port;
  side.tcpPortUnlearnt = !choice.learnt;
}

}  // namespace

PairSide preparePair(const ReportOptions& options) {
  PairSide side;
  side.report = runReport(options);
  side.code.nat = natSummaryFor(side.report.outcome, side.report.portPredictable);
  if (Error e = fillSecureRandom(side.code.session); e.failed()) {
    side.failure =
        ModeFailure{RunOutcome::SocketFailed, Message(MessageId::PairSocketFailed, {e.message()})};
    return side;
  }
  if (Error e = fillSecureRandom(side.code.secret); e.failed()) {
    side.failure =
        ModeFailure{RunOutcome::SocketFailed, Message(MessageId::PairSocketFailed, {e.message()})};
    return side;
  }
  auto local = resolveUdpEndpoint(options.localAddress);
  if (!local) {
    side.failure = ModeFailure{RunOutcome::LocalAddressFailed,
                               Message(MessageId::PairSocketFailed, {local.error().message()})};
    return side;
  }
  auto socket = UdpSocket::bind(*local);
  if (!socket) {
    side.failure = ModeFailure{RunOutcome::SocketFailed,
                               Message(MessageId::PairSocketFailed, {socket.error().message()})};
    return side;
  }
  side.socket.emplace(std::move(socket).value());
  const auto bound = side.socket->localEndpoint();
  const std::uint16_t port = bound ? bound->port : 0;
  if (!side.report.servers.empty())
    side.primary = side.report.servers.front().endpoint;
  addHostCandidates(side, port);
  // Asked beside the UDP binding, in the same window: TCP adds no time.
  openTcpPort(side, port);
  std::atomic<bool> stopTcp{false};  // outlives the binding's thread, joined by the future
  std::future<std::optional<Endpoint>> tcpMapped;
  if (side.primary && side.tcpPort) {
    tcpMapped = std::async(std::launch::async, [port = side.tcpPort->port(),
                                                primary = *side.primary, &options, &stopTcp] {
      return learnTcpMapping(port, primary, options.window, &stopTcp);
    });
  } else {
    side.tcpPortUnlearnt = true;
  }
  if (side.primary) {
    ExchangeOptions exchange;
    exchange.window = options.window;
    if (auto reply = sendStunRequest(*side.socket, *side.primary, false, false, exchange)) {
      addCandidate(side.code, CandidateKind::ServerReflexive, reply->mapped);
      // A symmetric NAT that steps by a constant: the next ports it will hand out.
      const auto& ports = side.report.portSequence;
      if (side.code.nat == NatSummary::SymmetricPredictable && ports.size() >= 2) {
        const int step = int{ports.back()} - int{ports[ports.size() - 2]};
        int next = reply->mapped.port;
        for (int i = 0; i < kPredictedPorts && step != 0; ++i) {
          next += step;
          if (next > 0 && next < 65536)
            addCandidate(side.code, CandidateKind::Predicted,
                         Endpoint{reply->mapped.address, static_cast<std::uint16_t>(next)});
        }
      }
    }
    side.socket->setDeadline(std::nullopt);
  }
  settleTcpPort(side, tcpMapped, stopTcp);
  if (side.code.candidates.empty())
    side.failure = ModeFailure{RunOutcome::SocketFailed, Message(MessageId::PairNoCandidates)};
  side.openingHops = openingHopsOf(side.report);
  return side;
}

KeepAlive::KeepAlive(UdpSocket& socket, std::optional<Endpoint> primary,
                     std::chrono::nanoseconds interval) {
  if (!primary)
    return;
  thread_ = std::thread([this, &socket, server = *primary, interval] {
    std::unique_lock lock(mutex_);
    while (!stop_.wait_for(lock, interval, [this] { return stopping_; })) {
      StunRequest request;
      request.setType(kStunBindingRequest);
      if (!request.newTransactionId().failed())
        socket.sendTo(server, request.raw());
    }
  });
}

KeepAlive::~KeepAlive() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
  if (thread_.joinable())
    thread_.join();
}

Prediction predictionFor(const PairSide& side, const PairCode& peer) {
  const Prediction plain =
      predictPair(side.code.nat, peer.nat, sharedNatOf(side.code, peer, side.report.hairpinning));
  return predictWithHardNat(plain, side.code.nat, peer.nat, side.hardNat);
}

namespace {

bool hasIpv6(const std::vector<Candidate>& candidates) {
  for (const Candidate& c : candidates) {
    if (!c.endpoint.address.unmapped().isV4())
      return true;
  }
  return false;
}

// The hard-NAT part before the checks: the socket the checks then use (the opener's one that was
// met, else S) and the peer's candidates with the path it found, or none where it found nothing.
UdpSocket* runHardNat(PairSide& side, HardNatRole role, CheckOptions& checks,
                      std::optional<UdpSocket>& opened, PairOutcome& outcome) {
  if (role == HardNatRole::Opener) {
    const auto local = side.socket->localEndpoint();
    side.socket->close();  // S's one mapping is of no use to a port-filtering peer
    if (!local)
      return nullptr;
    HardNatRun run = openHardNatMappings(*local, checks);
    outcome.hardNat = run.record;
    opened = std::move(run.socket);
    if (!opened)
      return nullptr;
    opened->setDeadline(checks.end + std::chrono::seconds(5));
    return &*opened;
  }
  outcome.hardNat = probeHardNatPorts(*side.socket, checks);
  if (!outcome.hardNat->met)
    return nullptr;
  // First, so the checks try it before the candidates the plain checks could not reach.
  checks.peer.candidates.insert(checks.peer.candidates.begin(),
                                Candidate{CandidateKind::PeerReflexive, *outcome.hardNat->met});
  return &*side.socket;
}

void runChecks(PairSide& side, const PairCode& peer, const CheckOptions& options, Deadline began,
               PairOutcome& outcome) {
  const HardNatRole role =
      hardNatRoleFor(side.code.nat, peer.nat, side.hardNat, outcome.prediction.sharedNat);
  CheckOptions checks = options;
  std::optional<UdpSocket> opened;
  UdpSocket* socket = &*side.socket;
  if (role != HardNatRole::None)
    socket = runHardNat(side, role, checks, opened, outcome);
  outcome.peerCandidates = checks.peer.candidates;
  if (socket == nullptr)
    return;
  const Deadline checksBegan = Clock::now();
  outcome.record = runPairChecks(*socket, checks, &outcome.peerCandidates);
  if (outcome.hardNat) {
    // Counted from the peer's code, the method's own time included.
    outcome.record.connectedAfter +=
        std::chrono::duration_cast<std::chrono::milliseconds>(checksBegan - began);
    outcome.record.packetsSent += outcome.hardNat->packetsSent;
  }
}

}  // namespace

PairOutcome runPair(PairSide& side, const PairCode& peer, std::chrono::nanoseconds window) {
  const Deadline began = Clock::now();
  PairOutcome outcome;
  outcome.prediction = predictionFor(side, peer);
  CheckOptions options;
  options.own = side.code;
  options.peer = peer;
  options.end = windowFrom(began, window);
  options.openingHops = side.openingHops;
  const bool bothHaveIpv6 = hasIpv6(side.code.candidates) && hasIpv6(peer.candidates);
  if (relayFromCodes(outcome.prediction, side.code.nat, peer.nat, bothHaveIpv6)) {
    if (side.socket)
      side.socket->close();
    side.tcpPort.reset();
    outcome.peerCandidates = peer.candidates;
    outcome.verdict = verdictFromCodes(outcome.prediction);
    outcome.tcp = decideTcp(TcpRecord{}, side.code, peer);
    outcome.duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
    return outcome;
  }
  std::atomic<bool> stopTcp{false};
  std::future<TcpRecord> tcp;
  if (!tcpNotTriedReason(side.code, peer, side.tcpSocketFailed)) {
    TcpPathOptions tcpOptions{side.code,        peer,     options.end,
                              side.openingHops, &stopTcp, side.tcpPort ? &*side.tcpPort : nullptr};
    tcp = std::async(std::launch::async, [tcpOptions] { return runTcpPath(tcpOptions); });
  }
  if (side.socket) {
    // The burst and the linger after it may run a little past the window.
    side.socket->setDeadline(options.end + std::chrono::seconds(5));
    runChecks(side, peer, options, began, outcome);
    side.socket->close();
  }
  TcpRecord tcpRecord;
  if (tcp.valid()) {
    tcp.wait_until(std::min(options.end, Clock::now() + kTcpGraceAfterUdp));
    stopTcp = true;
    tcpRecord = tcp.get();
  }
  side.tcpPort.reset();
  tcpRecord.ownSocketFailed = side.tcpSocketFailed;
  tcpRecord.ownPortUnlearnt = side.tcpPortUnlearnt;
  outcome.tcpRecord = tcpRecord;
  outcome.tcp = decideTcp(tcpRecord, side.code, peer);
  outcome.verdict =
      decidePair(outcome.prediction, outcome.record, side.code.nat, peer.nat, bothHaveIpv6);
  if (outcome.hardNat && !outcome.hardNat->met)
    explainHardNatMiss(outcome.verdict);
  outcome.duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
  return outcome;
}

}  // namespace zelvo
