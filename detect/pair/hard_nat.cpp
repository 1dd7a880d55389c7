#include "detect/pair/hard_nat.h"

#include <array>
#include <map>
#include <string>
#include <vector>

#include "detect/base/secure_random.h"
#include "detect/net/socket_wait.h"
#include "detect/stun/stun_datagram.h"
#include "detect/stun/stun_integrity.h"
#include "detect/stun/transaction_timing.h"

namespace zelvo {

namespace {

using std::chrono::milliseconds;

// The USERNAME our checks carry, and the one the peer's carry.
std::string ourUsername(const CheckOptions& o) {
  return sessionText(o.peer.session) + ":" + sessionText(o.own.session);
}
std::string theirUsername(const CheckOptions& o) {
  return sessionText(o.own.session) + ":" + sessionText(o.peer.session);
}

std::optional<Endpoint> peerPublicEndpoint(const PairCode& peer) {
  for (const Candidate& c : peer.candidates) {
    if (c.kind == CandidateKind::ServerReflexive)
      return c.endpoint;
  }
  return std::nullopt;
}

std::optional<StunRequest> signedCheck(const CheckOptions& options) {
  StunRequest request;
  request.setType(kStunBindingRequest);
  if (request.newTransactionId().failed())
    return std::nullopt;
  const std::string user = ourUsername(options);
  request.addAttribute(kAttrUsername,
                       std::span(reinterpret_cast<const std::uint8_t*>(user.data()), user.size()));
  if (addMessageIntegrity(request, options.peer.secret).failed())
    return std::nullopt;
  addFingerprint(request);
  return request;
}

bool answerCheck(UdpSocket& socket, const Endpoint& to, const TransactionId& id,
                 const CheckOptions& options) {
  StunRequest response;
  response.setType(kStunBindingSuccess);
  response.setTransactionId(id);
  response.addAttribute(kAttrXorMappedAddress, xorMappedAddressValue(to, id));
  if (addMessageIntegrity(response, options.own.secret).failed())
    return false;
  addFingerprint(response);
  return !socket.sendTo(to, response.raw()).failed();
}

struct Heard {
  Endpoint from;
  StunMessage message;
};

// One datagram off `socket`, kept only if it is the peer's signed check or, for an id in
// `pending`, the peer's signed answer; anything else (junk, a STUN server's late answer) is not.
std::optional<Heard> receiveSigned(UdpSocket& socket, const CheckOptions& options,
                                   const std::map<TransactionId, std::uint16_t>& pending,
                                   bool& failed) {
  std::array<std::uint8_t, kStunReceiveBufferSize> buffer{};
  auto got = socket.receiveFrom(buffer);
  failed = !got;
  if (!got)
    return std::nullopt;
  const auto bytes = std::span<const std::uint8_t>(buffer).first(got->size);
  const StunDatagram sorted =
      classifyStunDatagram(bytes, got->truncated, [&](const StunMessage& m) {
        return m.type == kStunBindingRequest ||
               (m.type == kStunBindingSuccess && pending.count(m.transactionId) != 0);
      });
  if (sorted.kind != StunDatagramKind::Ours || !verifyFingerprint(bytes))
    return std::nullopt;
  const StunMessage& m = *sorted.message;
  if (m.type == kStunBindingRequest) {
    const StunAttribute* user = m.find(kAttrUsername);
    if (user == nullptr ||
        std::string(user->value.begin(), user->value.end()) != theirUsername(options) ||
        !verifyMessageIntegrity(bytes, options.own.secret))
      return std::nullopt;
  } else if (!verifyMessageIntegrity(bytes, options.peer.secret)) {
    return std::nullopt;
  }
  return Heard{got->from, m};
}

// The opener's sockets, each with one limited datagram sent toward the prober.
std::vector<UdpSocket> openMappings(const Endpoint& local, const Endpoint& target,
                                    const CheckOptions& options, HardNatRecord& record) {
  std::vector<UdpSocket> sockets;
  sockets.reserve(kHardNatMappings);
  // A socket that cannot be limited or cannot send is dropped; twice the count of tries bounds a
  // system that keeps refusing.
  for (std::size_t tries = 0; sockets.size() < kHardNatMappings && tries < 2 * kHardNatMappings;
       ++tries) {
    auto socket = UdpSocket::bind(Endpoint{local.address, 0});
    if (!socket)
      break;  // out of sockets: the method goes on with the mappings it has
    auto request = signedCheck(options);
    if (!request)
      break;
    // Dead before the prober's NAT, so it neither reaches nor poisons it; without a safe limit
    // it goes out whole, and a port-filtering NAT drops it as it drops anything unasked.
    if (options.openingHops > 0 && socket->setHopLimit(options.openingHops).failed())
      continue;
    const bool sent = !socket->sendTo(target, request->raw()).failed();
    if (options.openingHops > 0 && socket->setHopLimit(0).failed())
      continue;  // its answer would die on the way too
    if (!sent)
      continue;
    ++record.packetsSent;
    sockets.push_back(std::move(socket).value());
  }
  record.mappings = sockets.size();
  return sockets;
}

}  // namespace

HardNatRun openHardNatMappings(const Endpoint& local, const CheckOptions& options) {
  HardNatRun run;
  run.record.role = HardNatRole::Opener;
  const auto target = peerPublicEndpoint(options.peer);
  if (!target)
    return run;
  const Deadline start = Clock::now();
  std::vector<UdpSocket> sockets = openMappings(local, *target, options, run.record);
  std::vector<Waitable> waiting(sockets.begin(), sockets.end());
  std::vector<std::size_t> index(sockets.size());
  for (std::size_t i = 0; i < index.size(); ++i)
    index[i] = i;
  const std::map<TransactionId, std::uint16_t> none;
  while (!waiting.empty() && Clock::now() < options.end) {
    auto ready = waitForReadable(waiting, options.end);
    if (!ready)
      break;  // the window is over, or the system failed us
    UdpSocket& socket = sockets[index[*ready]];
    bool failed = false;
    const auto heard = receiveSigned(socket, options, none, failed);
    if (failed) {
      // A socket the system keeps failing is left out, so it cannot spin the wait.
      waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(*ready));
      index.erase(index.begin() + static_cast<std::ptrdiff_t>(*ready));
      continue;
    }
    if (!heard || heard->message.type != kStunBindingRequest)
      continue;
    if (!answerCheck(socket, heard->from, heard->message.transactionId, options))
      continue;
    ++run.record.packetsSent;
    run.record.met = heard->from;
    run.record.foundAfter = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    run.socket.emplace(std::move(socket));
    break;
  }
  return run;  // every socket but the one met closes here
}

namespace {

// Secure random values for the port draw, a block at a time.
class RandomWords {
 public:
  std::uint32_t next() {
    if (used_ == words_.size()) {
      if (fillSecureRandom(std::span(reinterpret_cast<std::uint8_t*>(words_.data()),
                                     words_.size() * sizeof(std::uint32_t)))
              .failed())
        failed_ = true;
      used_ = 0;
    }
    // A source that failed gives one value only, so the draw ends instead of looking random.
    return failed_ ? 0 : words_[used_++];
  }
  bool failed() const { return failed_; }

 private:
  std::array<std::uint32_t, 512> words_{};
  std::size_t used_ = words_.size();
  bool failed_ = false;
};

struct Prober {
  UdpSocket& socket;
  const CheckOptions& options;
  IpAddress target;
  HardNatRecord& record;
  std::map<TransactionId, std::uint16_t> pending;

  void probe(std::uint16_t port) {
    auto request = signedCheck(options);
    if (!request || socket.sendTo(Endpoint{target, port}, request->raw()).failed())
      return;
    ++record.probes;
    ++record.packetsSent;
    pending[request->transactionId()] = port;
  }

  // Waits for the peer until `until`; true once a probe met a mapping (or the peer's own check
  // came through one).
  bool listen(Deadline until) {
    const std::array<Waitable, 1> sockets{socket};
    while (Clock::now() < until) {
      if (!waitForReadable(sockets, until))
        return false;
      bool failed = false;
      const auto heard = receiveSigned(socket, options, pending, failed);
      if (!heard || !(heard->from.address == target))
        continue;
      record.met = heard->from;
      return true;
    }
    return false;
  }
};

}  // namespace

HardNatRecord probeHardNatPorts(UdpSocket& socket, const CheckOptions& options) {
  HardNatRecord record;
  record.role = HardNatRole::Prober;
  const auto target = peerPublicEndpoint(options.peer);
  if (!target)
    return record;
  const Deadline start = Clock::now();
  RandomWords random;
  const std::vector<std::uint16_t> ports =
      distinctProbePorts(kHardNatProbes, [&random] { return random.next(); });
  if (random.failed())
    return record;  // ports that are not random would not meet the birthday odds
  Prober prober{socket, options, target->address, record, {}};
  bool met = false;
  for (std::size_t i = 0; !met && i < ports.size(); ++i) {
    const Deadline due = start + hardNatProbeDue(i);
    if (due >= options.end)
      break;
    // Absolute times: a probe held up by the system goes at once, and the ones after keep theirs.
    met = prober.listen(due);
    if (!met)
      prober.probe(ports[i]);
  }
  if (!met)
    met = prober.listen(std::min(Clock::now() + kHardNatLinger, options.end));
  if (met)
    record.foundAfter = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
  return record;
}

}  // namespace zelvo
