#include "detect/pair/pair_checks.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "detect/net/socket_wait.h"
#include "detect/stun/mapped_address.h"
#include "detect/stun/stun_datagram.h"
#include "detect/stun/stun_integrity.h"
#include "detect/stun/transaction_timing.h"

namespace zelvo {

bool withinPacketBudget(std::size_t toAddress, std::size_t inRun, bool repeatedCheck) {
  const std::size_t reserve = repeatedCheck ? kReservedForReplies : 0;
  return toAddress + reserve < kMaxPacketsPerAddress && inRun + reserve < kMaxPairPackets;
}

namespace {

using std::chrono::milliseconds;

// After the opening datagrams, the checks wait this long so the opening has surely left our NAT.
constexpr milliseconds kOpeningLead{200};
// Retransmissions of a check nobody answers: quick at first, then once a second to the end.
constexpr std::array<milliseconds, 5> kCheckIntervals{
    milliseconds(100), milliseconds(200), milliseconds(400), milliseconds(800), milliseconds(1000)};
// How long the last burst packet waits for its answer, and how long we stay to answer the
// peer's burst once ours is done.
constexpr milliseconds kBurstWait{1000};
constexpr milliseconds kLinger{2000};

struct Remote {
  Candidate candidate;
  Deadline next{};
  std::size_t checksSent = 0;
  bool answered = false;  // one of our checks to it was answered
  bool heard = false;     // one of its checks reached us
  std::size_t heardAfterChoice = 0;
  std::optional<Endpoint> seenAs;
};

struct Pending {
  std::size_t remote = 0;
  Deadline sent{};
  bool burst = false;
};

class CheckLoop {
 public:
  CheckLoop(UdpSocket& socket, const CheckOptions& options) : socket_(socket), options_(options) {
    ourUsername_ = sessionText(options.peer.session) + ":" + sessionText(options.own.session);
    theirUsername_ = sessionText(options.own.session) + ":" + sessionText(options.peer.session);
    const Deadline start = Clock::now();
    for (const Candidate& c : options.peer.candidates) {
      if (remotes_.size() < kMaxPeerCandidates)
        addRemote(c, start + (options.openingHops > 0 ? kOpeningLead : milliseconds(0)));
    }
  }

  CheckRecord run() {
    const Deadline start = Clock::now();
    if (options_.openingHops > 0)
      sendOpenings();
    std::optional<std::size_t> chosen;
    Deadline burstStart{}, stop = options_.end;
    std::size_t burstQueued = 0;
    while (Clock::now() < stop) {
      const Deadline now = Clock::now();
      if (!chosen) {
        chosen = succeeded();
        if (chosen) {
          burstStart = now;
          record_.connectedAfter = std::chrono::duration_cast<milliseconds>(now - start);
          stop = now + kCheckPacing * kBurstPackets + kBurstWait + kLinger;
        }
      }
      if (chosen) {
        if (burstQueued < kBurstPackets && now >= burstStart + kCheckPacing * burstQueued) {
          sendCheck(*chosen, true);
          ++burstQueued;
        }
        // Done early once our burst is answered or given up, and the peer's burst has reached us.
        const bool ourBurstDone =
            record_.burstAnswered == record_.burstSent && burstQueued == kBurstPackets;
        if ((ourBurstDone || now >= burstStart + kCheckPacing * kBurstPackets + kBurstWait) &&
            remotes_[*chosen].heardAfterChoice >= kBurstPackets)
          break;
      } else {
        sendDueChecks(now);
      }
      const Deadline wake = std::min(stop, nextWake(chosen, burstStart, burstQueued));
      const std::array<Waitable, 1> sockets{socket_};
      if (auto ready = waitForReadable(sockets, wake); ready)
        receive();
      else if (Clock::now() < wake)
        break;  // the system failed us, not the clock
    }
    if (chosen) {
      const Remote& r = remotes_[*chosen];
      record_.pair = r.candidate;
      record_.seenAs = r.seenAs;
      if (burstAnswerCount_ > 0)
        record_.rtt =
            std::chrono::duration_cast<std::chrono::microseconds>(burstTotal_ / burstAnswerCount_);
    }
    return record_;
  }

  std::vector<Candidate> learnt() const {
    std::vector<Candidate> out;
    for (const Remote& r : remotes_)
      out.push_back(r.candidate);
    return out;
  }

 private:
  void addRemote(const Candidate& c, Deadline first) {
    Remote r;
    r.candidate = c;
    r.next = first;
    remotes_.push_back(r);
  }

  std::optional<std::size_t> findRemote(const Endpoint& from) const {
    for (std::size_t i = 0; i < remotes_.size(); ++i) {
      if (remotes_[i].candidate.endpoint == from)
        return i;
    }
    return std::nullopt;
  }

  // A pair that has carried a check each way: ours answered, theirs heard.
  std::optional<std::size_t> succeeded() const {
    for (std::size_t i = 0; i < remotes_.size(); ++i) {
      if (remotes_[i].answered && remotes_[i].heard)
        return i;
    }
    return std::nullopt;
  }

  // Within the run's and the address's budget; the count goes up only for a datagram that left.
  bool send(const Endpoint& to, std::span<const std::uint8_t> bytes, bool repeatedCheck = false) {
    std::size_t& toAddress = perAddress_[to.address.text()];
    if (!withinPacketBudget(toAddress, record_.packetsSent, repeatedCheck))
      return false;
    if (socket_.sendTo(to, bytes).failed())
      return false;
    ++record_.packetsSent;
    ++toAddress;
    return true;
  }

  void sendOpenings() {
    if (socket_.setHopLimit(options_.openingHops).failed())
      return;  // no way to limit the hops: the checks go out as they are
    // Two copies: a lost opening would leave our NAT without a mapping when the peer's first
    // check comes, and a Linux NAT would then give our flow another port for good.
    for (int copy = 0; copy < 2; ++copy) {
      for (std::size_t i = 0; i < remotes_.size(); ++i) {
        if (remotes_[i].candidate.kind != CandidateKind::Host)
          sendCheck(i, false, false);
      }
    }
    socket_.setHopLimit(0);
  }

  void sendCheck(std::size_t remote, bool burst, bool counts = true) {
    StunRequest request;
    request.setType(kStunBindingRequest);
    if (request.newTransactionId().failed())
      return;
    const std::string& user = ourUsername_;
    request.addAttribute(
        kAttrUsername, std::span(reinterpret_cast<const std::uint8_t*>(user.data()), user.size()));
    if (addMessageIntegrity(request, options_.peer.secret).failed())
      return;
    addFingerprint(request);
    Remote& r = remotes_[remote];
    if (!send(r.candidate.endpoint, request.raw(), !burst))
      return;
    lastPaced_ = Clock::now();
    if (counts && !burst)
      ++r.checksSent;
    if (burst)
      ++record_.burstSent;
    if (pending_.size() < kMaxPairPackets)
      pending_[request.transactionId()] = Pending{remote, Clock::now(), burst};
  }

  void sendDueChecks(Deadline now) {
    if (now < lastPaced_ + kCheckPacing)
      return;
    // The most overdue check goes first; one per pacing interval.
    std::optional<std::size_t> due;
    for (std::size_t i = 0; i < remotes_.size(); ++i) {
      if (remotes_[i].answered && !remotes_[i].heard)
        continue;  // waiting for the peer's own check on this pair; ours already got through
      if (remotes_[i].next <= now && (!due || remotes_[i].next < remotes_[*due].next))
        due = i;
    }
    if (!due)
      return;
    Remote& r = remotes_[*due];
    sendCheck(*due, false);
    const std::size_t step =
        std::min(r.checksSent, kCheckIntervals.size()) - (r.checksSent ? 1 : 0);
    r.next = now + kCheckIntervals[step];
  }

  Deadline nextWake(const std::optional<std::size_t>& chosen, Deadline burstStart,
                    std::size_t burstQueued) const {
    if (chosen) {
      if (burstQueued < kBurstPackets)
        return burstStart + kCheckPacing * burstQueued;
      return Clock::now() + milliseconds(50);
    }
    Deadline wake = Deadline::max();
    for (const Remote& r : remotes_) {
      if (!(r.answered && !r.heard))
        wake = std::min(wake, std::max(r.next, lastPaced_ + kCheckPacing));
    }
    return wake;
  }

  void receive() {
    std::array<std::uint8_t, kStunReceiveBufferSize> buffer{};
    auto got = socket_.receiveFrom(buffer);
    if (!got)
      return;
    const auto bytes = std::span<const std::uint8_t>(buffer).first(got->size);
    // The peer's checks, and answers to checks of ours still pending; anything else is dropped.
    const StunDatagram sorted =
        classifyStunDatagram(bytes, got->truncated, [&](const StunMessage& m) {
          return m.type == kStunBindingRequest ||
                 (m.type == kStunBindingSuccess && pending_.count(m.transactionId) != 0);
        });
    if (sorted.kind != StunDatagramKind::Ours || !verifyFingerprint(bytes))
      return;  // not one of ours: a STUN server's keep-alive answer, or junk
    if (sorted.message->type == kStunBindingRequest)
      onRequest(got->from, bytes, *sorted.message);
    else
      onAnswer(got->from, bytes, *sorted.message);
  }

  void onRequest(const Endpoint& from, std::span<const std::uint8_t> bytes,
                 const StunMessage& message) {
    const StunAttribute* user = message.find(kAttrUsername);
    if (user == nullptr || std::string(user->value.begin(), user->value.end()) != theirUsername_ ||
        !verifyMessageIntegrity(bytes, options_.own.secret))
      return;  // nobody but the peer is answered
    record_.peerRequestHeard = true;
    if (!record_.requestFrom)
      record_.requestFrom = from;
    auto index = findRemote(from);
    if (!index) {
      if (remotes_.size() >= kMaxPeerCandidates)
        return;
      addRemote(Candidate{CandidateKind::PeerReflexive, from}, Clock::now());
      index = remotes_.size() - 1;
    }
    Remote& r = remotes_[*index];
    r.heard = true;
    if (succeeded())
      ++r.heardAfterChoice;
    else if (!r.answered)
      r.next = Clock::now();  // a triggered check: the path is open now, so try it at once
    answer(from, message.transactionId);
  }

  void answer(const Endpoint& to, const TransactionId& id) {
    StunRequest response;
    response.setType(kStunBindingSuccess);
    response.setTransactionId(id);
    response.addAttribute(kAttrXorMappedAddress, xorMappedAddressValue(to, id));
    if (addMessageIntegrity(response, options_.own.secret).failed())
      return;
    addFingerprint(response);
    send(to, response.raw());
  }

  void onAnswer(const Endpoint& from, std::span<const std::uint8_t> bytes,
                const StunMessage& message) {
    const auto it = pending_.find(message.transactionId);
    if (it == pending_.end())
      return;
    const Pending p = it->second;
    Remote& r = remotes_[p.remote];
    if (!(r.candidate.endpoint == from) || !verifyMessageIntegrity(bytes, options_.peer.secret))
      return;
    pending_.erase(it);
    record_.peerAnswerHeard = true;
    if (!record_.answerFrom)
      record_.answerFrom = from;
    r.answered = true;
    if (auto mapped = readXorMappedAddress(message))
      r.seenAs = *mapped;
    if (p.burst) {
      ++record_.burstAnswered;
      burstTotal_ += Clock::now() - p.sent;
      ++burstAnswerCount_;
    }
  }

  UdpSocket& socket_;
  const CheckOptions& options_;
  std::string ourUsername_, theirUsername_;
  std::vector<Remote> remotes_;
  std::map<TransactionId, Pending> pending_;
  std::map<std::string, std::size_t> perAddress_;
  Deadline lastPaced_{};
  CheckRecord record_;
  Clock::duration burstTotal_{};
  long burstAnswerCount_ = 0;
};

}  // namespace

CheckRecord runPairChecks(UdpSocket& socket, const CheckOptions& options,
                          std::vector<Candidate>* peerCandidates) {
  CheckLoop loop(socket, options);
  CheckRecord record = loop.run();
  if (peerCandidates)
    *peerCandidates = loop.learnt();
  return record;
}

}  // namespace zelvo
