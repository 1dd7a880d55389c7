#include "detect/engine/transaction_engine.h"

#include <algorithm>
#include <array>

#include "detect/net/socket_wait.h"
#include "detect/stun/change_request.h"
#include "detect/stun/error_code.h"
#include "detect/stun/mapped_address.h"
#include "detect/stun/transaction_timing.h"

namespace zelvo {

namespace {

constexpr std::uint16_t kStunBindingSuccess = 0x0101;
constexpr std::uint16_t kStunBindingError = 0x0111;
constexpr std::chrono::seconds kPacingPeriod{1};

long long millisecondsOf(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

}  // namespace

std::size_t TransactionEngine::addSocket(UdpSocket socket) {
  sockets_.push_back(std::move(socket));
  lastReceived_.emplace_back();
  return sockets_.size() - 1;
}

void TransactionEngine::trace(const Message& line) const {
  if (trace_ != nullptr && *trace_)
    (*trace_)(line);
}

// A sliding second per server: the eleventh new transaction waits until the first of the last
// ten is a second old. Retransmissions are not new transactions and are never held back.
Deadline Pacer::next(const std::string& server) {
  std::deque<Deadline>& starts = starts_[server];
  Deadline at = Clock::now();
  if (starts.size() >= static_cast<std::size_t>(kNewTransactionsPerSecond)) {
    at = std::max(at, starts[starts.size() - kNewTransactionsPerSecond] + kPacingPeriod);
  }
  starts.push_back(at);
  while (starts.size() > static_cast<std::size_t>(kNewTransactionsPerSecond))
    starts.pop_front();
  return at;
}

TransactionEngine::Id TransactionEngine::add(Transaction transaction, const std::string& server) {
  transaction.start = pacer_.next(server);
  if (Error e = transaction.request.newTransactionId())
    transaction.state.problem = Message(MessageId::EngineNoRequest, {e.message()});
  transaction.request.setType(kStunBindingRequest);
  if (transaction.start >= end_)
    transaction.state.problem = Message(MessageId::EngineNotSentPacing,
                                        {std::to_string(kNewTransactionsPerSecond), server});
  transactions_.push_back(std::move(transaction));
  return transactions_.size() - 1;
}

TransactionEngine::Id TransactionEngine::request(std::size_t from, const Endpoint& to,
                                                 bool changeIP, bool changePort,
                                                 const std::string& server, OnArrival onArrival) {
  Transaction t;
  t.socket = t.at = from;
  t.to = to;
  t.onArrival = std::move(onArrival);
  if (changeIP || changePort) {
    if (Error e = changeRequest{changeIP, changePort}.AddTo(t.request))
      t.state.problem = Message(MessageId::EngineNoRequest, {e.message()});
  }
  return add(std::move(t), server);
}

TransactionEngine::Id TransactionEngine::probeArrival(std::size_t from, const Endpoint& to,
                                                      std::size_t at, OnArrival onArrival) {
  Transaction t;
  t.socket = from;
  t.at = at;
  t.expectRequest = true;
  t.to = to;
  t.onArrival = std::move(onArrival);
  return add(std::move(t), "hairpin " + to.text());
}

TransactionEngine::Id TransactionEngine::requestRedirected(std::size_t from, const Endpoint& to,
                                                           std::size_t at, ResponseTarget how,
                                                           const Endpoint& target,
                                                           const std::string& server,
                                                           OnArrival onArrival) {
  Transaction t;
  t.socket = from;
  t.at = at;
  t.redirected = true;
  t.to = to;
  t.onArrival = std::move(onArrival);
  if (how == ResponseTarget::Port)
    addResponsePort(t.request, target.port);
  else
    addResponseAddress(t.request, target);
  return add(std::move(t), server);
}

void TransactionEngine::schedule(Deadline when, std::function<void()> action) {
  scheduled_.emplace(when, std::move(action));
}

std::optional<Deadline> TransactionEngine::firstSent(Id id) const {
  const Transaction& t = transactions_[id];
  if (t.copiesSent == 0)
    return std::nullopt;
  return t.firstCopy;
}

// Each action is taken out before it runs, so one that schedules another never sees itself.
void TransactionEngine::fireDue(Deadline now) {
  while (!scheduled_.empty() && scheduled_.begin()->first <= now) {
    std::function<void()> action = std::move(scheduled_.begin()->second);
    scheduled_.erase(scheduled_.begin());
    action();
  }
}

// The server answered the socket that asked, not the one it was asked to answer: proof that it
// did not redirect, and never an answer through the mapping under test.
bool TransactionEngine::answeredSender(Transaction& t, const StunMessage& message,
                                       const Endpoint& from) {
  if (message.type != kStunBindingSuccess && message.type != kStunBindingError)
    return false;
  t.state.answeredSender = from;
  if (message.type == kStunBindingError) {
    t.state.refusedWith = readErrorCode(message).value_or(0);
    t.state.refusedFrom = from;
  }
  t.state.problem = Message(MessageId::LifetimeAnsweredSender, {from.text()});
  trace(*t.state.problem);
  return true;
}

void TransactionEngine::sendDue(Deadline now) {
  for (Transaction& t : transactions_) {
    if (t.state.done() || t.copiesSent >= kStunRetransmitSchedule.size())
      continue;
    if (now < t.start + kStunRetransmitSchedule[t.copiesSent])
      continue;
    UdpSocket& socket = sockets_[t.socket];
    socket.setDeadline(end_);
    const Deadline leaving = Clock::now();
    Error e = socket.sendTo(t.to, t.request.raw());
    socket.setDeadline(std::nullopt);
    if (e) {
      t.state.problem = Message(MessageId::EngineCannotSend, {t.to.text(), e.message()});
      trace(*t.state.problem);
      continue;
    }
    if (t.copiesSent > 0) {
      trace(Message(MessageId::EngineResent,
                    {t.to.text(), std::to_string(millisecondsOf(now - t.start)),
                     std::to_string(t.copiesSent + 1)}));
    }
    if (t.copiesSent == 0)
      t.firstCopy = leaving;
    ++t.copiesSent;
    t.lastCopy = leaving;
  }
}

Deadline TransactionEngine::nextWake() const {
  Deadline wake = end_;
  for (const Transaction& t : transactions_) {
    if (!t.state.done() && t.copiesSent < kStunRetransmitSchedule.size())
      wake = std::min(wake, t.start + kStunRetransmitSchedule[t.copiesSent]);
  }
  if (!scheduled_.empty())
    wake = std::min(wake, scheduled_.begin()->first);
  if (lookEvery_)
    wake = std::min(wake, Clock::now() + *lookEvery_);
  return wake;
}

void TransactionEngine::receive(std::size_t socketIndex) {
  UdpSocket& socket = sockets_[socketIndex];
  std::array<std::uint8_t, kStunReceiveBufferSize> buffer;
  // The wait said a datagram is there; should it be gone after all, the other sockets must not
  // wait on this one.
  socket.setDeadline(std::min(end_, Clock::now() + std::chrono::milliseconds(5)));
  auto datagram = socket.receiveFrom(buffer);
  socket.setDeadline(std::nullopt);
  if (!datagram)
    return;
  lastReceived_[socketIndex] = Clock::now();
  const std::string from = datagram->from.text();
  if (datagram->truncated) {
    trace(Message(MessageId::EngineDroppedLong, {from, std::to_string(buffer.size())}));
    return;
  }
  auto message = decodeStunMessage(std::span(buffer).first(datagram->size));
  if (!message) {
    trace(Message(MessageId::EngineDroppedNotStun, {from, message.error().message()}));
    return;
  }
  for (std::size_t id = 0; id < transactions_.size(); ++id) {
    Transaction& t = transactions_[id];
    if (t.redirected && !t.state.done() && t.copiesSent > 0 && t.socket == socketIndex &&
        t.request.transactionId() == message->transactionId) {
      if (answeredSender(t, *message, datagram->from))
        return;
      continue;
    }
    if (t.state.done() || t.copiesSent == 0 || t.at != socketIndex ||
        t.request.transactionId() != message->transactionId) {
      continue;
    }
    Arrival arrival{
        datagram->from,
        std::nullopt,
        std::nullopt,
        std::nullopt,
        static_cast<int>(t.copiesSent),
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t.lastCopy)};
    if (t.expectRequest) {
      // Our own request, come back to us through the NAT: only its ID and source matter.
      if (message->type != kStunBindingRequest)
        return;
    } else {
      if (message->type == kStunBindingError) {
        t.state.refusedWith = readErrorCode(*message).value_or(0);
        t.state.refusedFrom = datagram->from;
        t.state.problem = *t.state.refusedWith != 0
                              ? Message(MessageId::EngineErrorResponseCode,
                                        {from, std::to_string(*t.state.refusedWith)})
                              : Message(MessageId::EngineErrorResponse, {from});
        trace(*t.state.problem);
        return;
      }
      if (message->type != kStunBindingSuccess)
        return;  // not a response: a stranger echoing our ID, keep waiting
      auto mapped = readMappedEndpoint(*message);
      if (!mapped) {
        t.state.problem = Message(MessageId::EngineNoMapped, {from, mapped.error().message()});
        trace(*t.state.problem);
        return;
      }
      arrival.mapped = mapped.value();
      arrival.alternate = readAlternateAddress(*message);
      arrival.origin = readResponseOrigin(*message);
    }
    t.state.arrival = arrival;
    const std::string ms = std::to_string(millisecondsOf(arrival.roundTrip));
    if (t.expectRequest)
      trace(Message(MessageId::EngineHairpinArrived, {t.to.text(), from, ms}));
    else if (arrival.mapped)
      trace(
          Message(MessageId::EngineArrivedMapped, {t.to.text(), from, ms, arrival.mapped->text()}));
    else
      trace(Message(MessageId::EngineArrived, {t.to.text(), from, ms}));
    if (t.onArrival) {
      const OnArrival onArrival = t.onArrival;  // the callback may add transactions
      onArrival(id, arrival);
    }
    return;
  }
}

Error TransactionEngine::run() {
  std::vector<Waitable> polled;
  for (;;) {
    fireDue(Clock::now());
    const Deadline now = Clock::now();
    sendDue(now);
    bool open = !scheduled_.empty();
    for (const Transaction& t : transactions_)
      open = open || !t.state.done();
    if (!open || now >= end_ || (enough_ && enough_()))
      return Error();
    // Scheduled actions and callbacks may have added sockets, and so moved the others.
    polled.clear();
    for (const UdpSocket& socket : sockets_)
      polled.push_back(socket);
    const Deadline wake = nextWake();
    auto ready = waitForReadable(polled, wake);
    if (ready) {
      receive(*ready);
    } else if (Clock::now() < wake) {
      return ready.error();  // not the time-out, so the system itself failed
    }
  }
}

}  // namespace zelvo
