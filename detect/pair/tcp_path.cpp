#include "detect/pair/tcp_path.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "detect/net/tcp_opening.h"
#include "detect/stun/mapped_address.h"
#include "detect/stun/stun_datagram.h"
#include "detect/stun/stun_integrity.h"
#include "detect/stun/stun_stream_framing.h"
#include "detect/stun/transaction_timing.h"

namespace zelvo {

namespace {

using std::chrono::milliseconds;

// How long one wait lasts before the thread looks whether another one has already connected.
constexpr milliseconds kStopLook{100};

// What the threads share: the record they add to and the word to stop once one has a path.
struct Shared {
  const TcpPathOptions& options;
  std::mutex mutex;
  TcpRecord record;
  std::atomic<bool> done{false};

  bool over() const {
    return done || (options.stop != nullptr && *options.stop) || Clock::now() >= options.end;
  }
};

// What one connection carried.
struct StreamChecks {
  bool heard = false;     // the peer's signed check
  bool answered = false;  // the peer's signed answer to ours
  std::optional<Endpoint> seenAs;
  std::chrono::microseconds rtt{};
};

Endpoint localFor(const Endpoint& to, std::uint16_t port) {
  if (to.address.unmapped().isV4())
    return Endpoint{IpAddress::v4({0, 0, 0, 0}), port};
  return Endpoint{IpAddress::v6({}), port};
}

std::vector<std::uint8_t> signedMessage(StunRequest& message, const PairSecret& key) {
  if (addMessageIntegrity(message, key).failed())
    return {};
  addFingerprint(message);
  const auto raw = message.raw();
  return std::vector<std::uint8_t>(raw.begin(), raw.end());
}

// The check the UDP test sends, signed with the peer's secret.
std::vector<std::uint8_t> checkRequest(const TcpPathOptions& options, TransactionId& id) {
  StunRequest request;
  request.setType(kStunBindingRequest);
  if (request.newTransactionId().failed())
    return {};
  id = request.transactionId();
  const std::string user =
      sessionText(options.peer.session) + ":" + sessionText(options.own.session);
  request.addAttribute(kAttrUsername,
                       std::span(reinterpret_cast<const std::uint8_t*>(user.data()), user.size()));
  return signedMessage(request, options.peer.secret);
}

std::vector<std::uint8_t> checkAnswer(const TcpPathOptions& options, const Endpoint& to,
                                      const TransactionId& id) {
  StunRequest response;
  response.setType(kStunBindingSuccess);
  response.setTransactionId(id);
  response.addAttribute(kAttrXorMappedAddress, xorMappedAddressValue(to, id));
  return signedMessage(response, options.own.secret);
}

class CheckReader {
 public:
  CheckReader(TcpStream& stream, const Shared& shared, const Endpoint& to)
      : stream_(stream), shared_(shared), options_(shared.options), to_(to) {
    theirUsername_ = sessionText(options_.own.session) + ":" + sessionText(options_.peer.session);
  }

  // Until the checks are through, `until`, or the attempt is over: a peer that connects and says
  // nothing must not hold the thread past the window or the caller's stop.
  StreamChecks run(Deadline until) {
    until = std::min(until, options_.end);
    const auto request = checkRequest(options_, ours_);
    if (request.empty() || stream_.sendAll(request, until).failed())
      return checks_;
    sent_ = Clock::now();
    StunStreamReader reader;
    std::array<std::uint8_t, kStunReceiveBufferSize> chunk{};
    while (!(checks_.heard && checks_.answered) && !shared_.over() && Clock::now() < until) {
      auto got = stream_.receiveSome(chunk, std::min(until, Clock::now() + kStopLook));
      if (!got && got.error().timedOut())
        continue;  // a look whether the attempt is over
      if (!got || *got == 0)
        break;  // a reset or the peer's close
      reader.feed(std::span<const std::uint8_t>(chunk).first(*got));
      for (;;) {
        auto frame = reader.next();
        if (!frame)
          return checks_;  // not STUN, or too long: nothing more on this stream is believed
        if (!*frame)
          break;
        if (!onFrame(**frame, until))
          return checks_;  // not the peer's
      }
    }
    return checks_;
  }

 private:
  // False for anything that is not the peer's signed check or answer.
  bool onFrame(std::span<const std::uint8_t> frame, Deadline until) {
    const StunDatagram sorted = classifyStunDatagram(frame, false, [&](const StunMessage& m) {
      return m.type == kStunBindingRequest ||
             (m.type == kStunBindingSuccess && m.transactionId == ours_);
    });
    if (sorted.kind != StunDatagramKind::Ours || !verifyFingerprint(frame))
      return false;
    const StunMessage& m = *sorted.message;
    if (m.type == kStunBindingRequest) {
      const StunAttribute* user = m.find(kAttrUsername);
      if (user == nullptr ||
          std::string(user->value.begin(), user->value.end()) != theirUsername_ ||
          !verifyMessageIntegrity(frame, options_.own.secret))
        return false;
      checks_.heard = true;
      const auto answer = checkAnswer(options_, to_, m.transactionId);
      return !answer.empty() && !stream_.sendAll(answer, until).failed();
    }
    if (!verifyMessageIntegrity(frame, options_.peer.secret))
      return false;
    checks_.answered = true;
    checks_.rtt = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent_);
    if (auto mapped = readXorMappedAddress(m))
      checks_.seenAs = *mapped;
    return true;
  }

  TcpStream& stream_;
  const Shared& shared_;
  const TcpPathOptions& options_;
  Endpoint to_;
  std::string theirUsername_;
  TransactionId ours_{};
  Deadline sent_{};
  StreamChecks checks_;
};

// The next moment both sides pick alike, at least `earliest`: a multiple of kTcpSlot on the wall
// clock. A Linux NAT forgets a SYN's mapping as soon as an error comes back for it (the peer NAT's
// reset, the ICMP a hop-limited SYN draws), so the two SYNs must be under way at once and cross.
Deadline nextSlot(Deadline earliest) {
  using std::chrono::system_clock;
  const auto wall = system_clock::now();
  const Deadline steady = Clock::now();
  const auto at = (wall + std::chrono::duration_cast<system_clock::duration>(earliest - steady))
                      .time_since_epoch();
  const auto slot = std::chrono::duration_cast<system_clock::duration>(kTcpSlot);
  const auto next = (at / slot + 1) * slot;
  return steady + std::chrono::duration_cast<Clock::duration>(next - wall.time_since_epoch());
}

void sleepUntil(Deadline when, const Shared& shared) {
  while (!shared.over() && Clock::now() < when)
    std::this_thread::sleep_until(std::min(when, Clock::now() + kStopLook));
}

// The connection from one attempt, or nothing; `reset` says whether it was turned away.
std::optional<TcpStream> connectOnce(const Endpoint& to, Shared& shared, bool& reset) {
  const TcpPathOptions& options = shared.options;
  // The code's port may be the one the NAT maps ours to; the connection leaves from our own.
  const Endpoint local =
      localFor(to, options.listener != nullptr ? options.listener->port() : options.own.tcpPort);
  const Deadline slot = nextSlot(Clock::now());
  sleepUntil(std::min(options.end, slot), shared);
  if (shared.over())
    return std::nullopt;
  // One socket throughout: its first SYN dies past our NAT, its resends (the same SYN, which the
  // NAT takes for the same connection) go all the way, and between them it is ready for the
  // peer's SYN.
  auto opening = TcpOpening::start(local, to, options.openingHops);
  if (!opening)
    return std::nullopt;
  if (options.openingHops > 0) {
    sleepUntil(std::min(options.end, Clock::now() + kTcpOpeningLead), shared);
    (void)opening->restoreHops();
  }
  const Deadline giveUp = std::min(options.end, Clock::now() + kTcpAttemptSpan);
  while (!shared.over() && Clock::now() < giveUp) {
    auto up = opening->waitConnected(std::min(giveUp, Clock::now() + kStopLook));
    if (!up) {
      reset = up.error().kind() == ErrorKind::Refused;
      return std::nullopt;
    }
    if (*up)
      return opening->take();
  }
  return std::nullopt;
}

void record(Shared& shared, const Endpoint& to, const StreamChecks& checks, bool reset,
            bool connected) {
  std::lock_guard lock(shared.mutex);
  TcpRecord& r = shared.record;
  ++r.attempts;
  r.reset = r.reset || reset;
  r.connected = r.connected || connected;
  r.peerRequestHeard = r.peerRequestHeard || checks.heard;
  r.peerAnswerHeard = r.peerAnswerHeard || checks.answered;
  if (checks.heard && checks.answered && !r.pair) {
    r.pair = to;
    r.seenAs = checks.seenAs;
    r.rtt = checks.rtt;
    shared.done = true;
  }
}

void tryTarget(const Endpoint& to, Shared& shared) {
  for (std::size_t attempt = 0; attempt < kMaxTcpAttemptsPerTarget; ++attempt) {
    if (shared.over())
      return;
    bool reset = false;
    auto stream = connectOnce(to, shared, reset);
    StreamChecks checks;
    if (stream) {
      CheckReader reader(*stream, shared, to);
      checks = reader.run(Clock::now() + kTcpCheckWait);
    }
    record(shared, to, checks, reset, stream.has_value());
    if (stream)
      return;  // a connection that did not carry the checks is not tried again
  }
}

// A peer's SYN that reached our port before our own SYN to it: the same checks on what comes in.
void acceptPeers(Shared& shared) {
  for (std::size_t taken = 0; taken < kMaxTcpAccepted && !shared.over();) {
    auto in =
        shared.options.listener->accept(std::min(shared.options.end, Clock::now() + kStopLook));
    if (!in)
      return;
    if (!*in)
      continue;
    ++taken;
    CheckReader reader((*in)->stream, shared, (*in)->from);
    record(shared, (*in)->from, reader.run(Clock::now() + kTcpCheckWait), false, true);
  }
}

}  // namespace

std::vector<Endpoint> tcpTargets(const PairCode& peer) {
  std::vector<Endpoint> out;
  if (peer.tcpPort == 0)
    return out;
  for (const Candidate& c : peer.candidates) {
    if (c.kind == CandidateKind::Predicted || out.size() >= kMaxTcpTargets)
      continue;
    const Endpoint target{c.endpoint.address.unmapped(), peer.tcpPort};
    if (std::find(out.begin(), out.end(), target) == out.end())
      out.push_back(target);
  }
  return out;
}

TcpRecord runTcpPath(const TcpPathOptions& options) {
  Shared shared{options, {}, {}, {}};
  std::vector<std::thread> threads;
  const std::vector<Endpoint> targets = tcpTargets(options.peer);
  for (const Endpoint& to : targets)
    threads.emplace_back([&shared, to] { tryTarget(to, shared); });
  // A port held without listening (Wine) has only the connections' own SYNs to meet the peer's.
  if (options.listener != nullptr && options.listener->listening() && !targets.empty())
    threads.emplace_back([&shared] { acceptPeers(shared); });
  for (std::thread& t : threads)
    t.join();
  return shared.record;
}

}  // namespace zelvo
