/*
 * Sends STUN Binding requests in timed copies over several UDP sockets and matches what comes back
 * to them by transaction ID. The three request makers fill in a transaction and pass it to `add`,
 * which paces and stores it; its index there is the caller's id. The poll loop then drives the
 * rest: `nextDue` tells it when to call `sendDue`, and `listSockets` gives the sockets whose
 * indices it hands back to `readable`. An arriving datagram goes from `readable` through
 * `takeArrival` to `deliver`, which runs the callback. A transaction is over once its state holds
 * an arrival or a problem, and sending, matching and silence lines all skip it from then on.
 */
#include "detect/engine/udp_stun_transactions.h"

#include <algorithm>
#include <array>

#include "detect/stun/change_request.h"
#include "detect/stun/error_code.h"
#include "detect/stun/mapped_address.h"
#include "detect/stun/stun_datagram.h"
#include "detect/stun/transaction_timing.h"

namespace zelvo {

namespace {

// Rounds toward zero: 1999 microseconds reads as 1 ms, and anything under a millisecond as 0.
long long millisecondsOf(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

}  // namespace

// The three vectors grow together, so one index serves the socket, its last arrival time and its
// label. Sockets are not removed, so an index stays good for transactions that hold it.
std::size_t UdpStunTransactions::addSocket(UdpSocket socket) {
  sockets_.push_back(std::move(socket));
  lastReceived_.emplace_back();
  labels_.emplace_back();
  return sockets_.size() - 1;
}

void UdpStunTransactions::labelSocket(std::size_t index, Message test, bool changeSilenceExpected) {
  labels_[index] = SocketLabel{std::move(test), changeSilenceExpected};
}

// A hairpin probe belongs to the hairpin test whichever socket sends it.
void UdpStunTransactions::trace(const Transaction& t, const Message& line) const {
  // The hairpin case comes first, so a label on the sending socket does not claim the probe's
  // lines. A socket without a label has its lines traced bare.
  if (t.expectRequest) {
    loop_.trace(Message(MessageId::TraceOfTest, {Message(MessageId::TestHairpin), line}));
  } else if (labels_[t.socket].test) {
    loop_.trace(Message(MessageId::TraceOfTest, {*labels_[t.socket].test, line}));
  } else {
    loop_.trace(line);
  }
}

// Affects wording only: the transaction is sent and matched the same way whichever answer this
// gives.
bool UdpStunTransactions::silenceExpected(const Transaction& t) const {
  return t.expectRequest || (t.change && labels_[t.socket].changeSilenceExpected);
}

void UdpStunTransactions::traceSilences() {
  // A loop that ended before its deadline had every answer it needed: what it left pending was
  // not waited for, and so not silent.
  if (Clock::now() < loop_.end())
    return;
  for (Transaction& t : transactions_) {
    // A request that never left cannot be called silent, and one with a problem has its reason in
    // its state. `silenceTraced` keeps a second call from repeating the line.
    if (t.state.done() || t.copiesSent == 0 || t.silenceTraced)
      continue;
    t.silenceTraced = true;
    const std::string copies = std::to_string(t.copiesSent);
    // Probes are tested first because `silenceExpected` is true for them as well; the other way
    // round they would get the change request's wording.
    const MessageId id = t.expectRequest      ? MessageId::EngineHairpinSilent
                         : silenceExpected(t) ? MessageId::EngineChangeSilent
                                              : MessageId::EngineSilent;
    trace(t, Message(id, {t.to.text(), copies}));
  }
}

// Stores the transaction even when it already has a problem, so the caller gets a valid id and can
// read the reason from its state. Such a transaction counts as done, so it is not sent and its
// callback does not run.
UdpStunTransactions::Id UdpStunTransactions::add(Transaction transaction,
                                                 const std::string& server) {
  transaction.start = loop_.pacer().next(server);
  if (Error e = transaction.request.newTransactionId(); e.failed())
    transaction.state.problem = Message(MessageId::EngineNoRequest, {e.message()});
  transaction.request.setType(kStunBindingRequest);
  // A start exactly at the deadline is too late as well. This keeps `loop_.end() - t.start` above
  // zero in `copyDue` for every transaction still waiting, since the deadline only moves later.
  if (transaction.start >= loop_.end())
    transaction.state.problem = Message(MessageId::EngineNotSentPacing,
                                        {std::to_string(kNewTransactionsPerSecond), server});
  transactions_.push_back(std::move(transaction));
  return transactions_.size() - 1;
}

UdpStunTransactions::Id UdpStunTransactions::request(std::size_t from, const Endpoint& to,
                                                     bool changeIP, bool changePort,
                                                     const std::string& server,
                                                     OnArrival onArrival) {
  Transaction t;
  // An ordinary answer must come back on the socket that asked, so both indices are the same.
  t.socket = t.at = from;
  t.to = to;
  t.onArrival = std::move(onArrival);
  t.change = changeIP || changePort;
  if (changeIP || changePort) {
    if (Error e = changeRequest{changeIP, changePort}.AddTo(t.request); e.failed())
      t.state.problem = Message(MessageId::EngineNoRequest, {e.message()});
  }
  return add(std::move(t), server);
}

UdpStunTransactions::Id UdpStunTransactions::probeArrival(std::size_t from, const Endpoint& to,
                                                          std::size_t at, OnArrival onArrival) {
  Transaction t;
  t.socket = from;
  t.at = at;
  t.expectRequest = true;
  t.to = to;
  t.onArrival = std::move(onArrival);
  // Probes are paced under a key made from their target, apart from the servers' own keys.
  return add(std::move(t), "hairpin " + to.text());
}

UdpStunTransactions::Id UdpStunTransactions::requestRedirected(std::size_t from, const Endpoint& to,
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
  // With `Port` only the port number goes into the request, and the address in `target` is not
  // used.
  if (how == ResponseTarget::Port)
    addResponsePort(t.request, target.port);
  else
    addResponseAddress(t.request, target);
  return add(std::move(t), server);
}

std::optional<Deadline> UdpStunTransactions::firstSent(Id id) const {
  const Transaction& t = transactions_[id];
  // Before the first copy leaves, `firstCopy` holds only its default value, which must not be
  // taken for a time.
  if (t.copiesSent == 0)
    return std::nullopt;
  return t.firstCopy;
}

// A request's copies spread over its own wait: the spacing the engine was given, or less when
// the deadline comes sooner, as it does for one that starts late in a short window.
Deadline UdpStunTransactions::copyDue(const Transaction& t) const {
  // With a copy span of 5 s and a start 2 s before the deadline, the copies spread over 2 s. It is
  // worked out afresh on each call, so a deadline moved later can also move copies not yet sent.
  const auto span = std::min<Clock::duration>(
      std::chrono::duration_cast<Clock::duration>(copySpan_), loop_.end() - t.start);
  return t.start + std::chrono::duration_cast<Clock::duration>(stunCopyOffset(t.copiesSent, span));
}

// Sends at most one copy of each transaction per call. If several have fallen due, `nextDue` still
// gives a time already past, and the rest follow on later turns.
void UdpStunTransactions::sendDue(Deadline now) {
  for (Transaction& t : transactions_) {
    if (t.state.done() || t.copiesSent >= kStunCopies)
      continue;
    if (now < copyDue(t))
      continue;
    UdpSocket& socket = sockets_[t.socket];
    socket.setDeadline(loop_.end());
    // Taken just before the send rather than from `now`, because earlier sends in this pass may
    // have used up time that would otherwise be added to the round trip.
    const Deadline leaving = Clock::now();
    Error e = socket.sendTo(t.to, t.request.raw());
    // Lifted whether or not the send worked, so this limit does not carry over to later use of the
    // socket.
    socket.setDeadline(std::nullopt);
    // A failed send ends the transaction and is not counted in `copiesSent`.
    if (e.failed()) {
      t.state.problem = Message(MessageId::EngineCannotSend, {t.to.text(), e.message()});
      trace(t, *t.state.problem);
      continue;
    }
    // Only repeats are traced. `copiesSent` is raised further down, so with one copy already gone
    // the line says 2.
    if (t.copiesSent > 0) {
      trace(t,
            Message(silenceExpected(t) ? MessageId::EngineResentAwaited : MessageId::EngineResent,
                    {t.to.text(), std::to_string(millisecondsOf(now - t.start)),
                     std::to_string(t.copiesSent + 1)}));
    }
    if (t.copiesSent == 0)
      t.firstCopy = leaving;
    ++t.copiesSent;
    t.lastCopy = leaving;
  }
}

// Skips the same transactions as `sendDue`; if the two differed, the loop could wake for a copy
// that is never sent. Once all copies are out there is nothing due, though `open` stays true while
// the answer is awaited.
std::optional<Deadline> UdpStunTransactions::nextDue() const {
  std::optional<Deadline> due;
  for (const Transaction& t : transactions_) {
    if (t.state.done() || t.copiesSent >= kStunCopies)
      continue;
    const Deadline next = copyDue(t);
    due = due ? std::min(*due, next) : next;
  }
  return due;
}

bool UdpStunTransactions::open() const {
  return std::any_of(transactions_.begin(), transactions_.end(),
                     [](const Transaction& t) { return !t.state.done(); });
}

// The order must be that of `sockets_`, because `readable` uses the loop's index directly on it.
void UdpStunTransactions::listSockets(std::vector<Waitable>& into) const {
  for (const UdpSocket& socket : sockets_)
    into.push_back(socket);
}

// The server answered the socket that asked, not the one it was asked to answer: proof that it
// did not redirect, and never an answer through the mapping under test.
bool UdpStunTransactions::answeredSender(Transaction& t, const StunMessage& message,
                                         const Endpoint& from) {
  // Any other type is no answer from the server: returning false leaves the transaction waiting
  // and lets `readable` try the others.
  if (message.type != kStunBindingSuccess && message.type != kStunBindingError)
    return false;
  t.state.answeredSender = from;
  if (message.type == kStunBindingError) {
    t.state.refusedWith = readErrorCode(message).value_or(0);
    t.state.refusedFrom = from;
  }
  // Set for a success response too, so the transaction ends without an arrival and `onArrival` is
  // not called.
  t.state.problem = Message(MessageId::LifetimeAnsweredSender, {from.text()});
  trace(t, *t.state.problem);
  return true;
}

// Transaction `id`'s answer (or its own request, for a hairpin probe) has come. It ends the
// transaction, with an arrival or a problem; a message of the wrong type leaves it waiting.
void UdpStunTransactions::takeArrival(Id id, const StunMessage& message, const Endpoint& from) {
  Transaction& t = transactions_[id];
  // Filled by position, so it must follow the field order of `Arrival`. With copies sent at 0 and
  // 500 ms and an answer at 540 ms, `copiesSent` is 2, `roundTrip` 40 ms and `sinceFirstCopy` 540
  // ms. Nothing is stored until the message has passed the checks below.
  Arrival arrival{from,
                  std::nullopt,
                  std::nullopt,
                  std::nullopt,
                  static_cast<int>(t.copiesSent),
                  std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t.lastCopy),
                  std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t.firstCopy)};
  if (t.expectRequest) {
    // Our own request, come back to us through the NAT: only its ID and source matter.
    if (message.type != kStunBindingRequest)
      return;
  } else {
    if (message.type == kStunBindingError) {
      t.state.refusedWith = readErrorCode(message).value_or(0);
      t.state.refusedFrom = from;
      // An error without a readable code was stored as 0, and gets the wording that names no code.
      t.state.problem = *t.state.refusedWith != 0
                            ? Message(MessageId::EngineErrorResponseCode,
                                      {from.text(), std::to_string(*t.state.refusedWith)})
                            : Message(MessageId::EngineErrorResponse, {from.text()});
      trace(t, *t.state.problem);
      return;
    }
    if (message.type != kStunBindingSuccess)
      return;  // not a response: a stranger echoing our ID, keep waiting
    auto mapped = readMappedEndpoint(message);
    // A success response without a readable mapped address ends the transaction as a problem; a
    // later copy's answer is not waited for.
    if (!mapped) {
      t.state.problem = Message(MessageId::EngineNoMapped, {from.text(), mapped.error().message()});
      trace(t, *t.state.problem);
      return;
    }
    arrival.mapped = mapped.value();
    arrival.alternate = readAlternateAddress(message);
    arrival.origin = readResponseOrigin(message);
  }
  // Stored before `deliver`, which reads it from there, and so that a callback asking for
  // `state(id)` finds this transaction done.
  t.state.arrival = arrival;
  deliver(id);
}

void UdpStunTransactions::deliver(Id id) {
  const Transaction& t = transactions_[id];
  const Arrival& arrival = *t.state.arrival;
  const std::string from = arrival.from.text();
  const std::string ms = std::to_string(millisecondsOf(arrival.roundTrip));
  if (t.expectRequest)
    trace(t, Message(MessageId::EngineHairpinArrived, {t.to.text(), from, ms}));
  else if (arrival.mapped)
    trace(t,
          Message(MessageId::EngineArrivedMapped, {t.to.text(), from, ms, arrival.mapped->text()}));
  else
    trace(t, Message(MessageId::EngineArrived, {t.to.text(), from, ms}));
  // Runs after the arrival is traced, so lines from whatever the callback starts come later.
  // `arrival` still refers into `transactions_` here; that holds because adding at the end of a
  // deque leaves references to its elements valid.
  if (t.onArrival) {
    const OnArrival onArrival = t.onArrival;  // the callback may add transactions
    onArrival(id, arrival);
  }
}

void UdpStunTransactions::readable(std::size_t index) {
  UdpSocket& socket = sockets_[index];
  std::array<std::uint8_t, kStunReceiveBufferSize> buffer;
  // The wait said a datagram is there; should it be gone after all, the other sockets must not
  // wait on this one.
  socket.setDeadline(std::min(loop_.end(), Clock::now() + std::chrono::milliseconds(5)));
  auto datagram = socket.receiveFrom(buffer);
  socket.setDeadline(std::nullopt);
  if (!datagram)
    return;
  // Noted before the datagram is sorted, so strangers' packets and repeated answers count too.
  lastReceived_[index] = Clock::now();
  // Finished transactions match as well, so a late answer to another copy is still known as ours.
  // The loop below then finds nobody waiting for it and drops it without a trace line. Both
  // sockets are checked because a redirected request may be answered on either.
  const auto sentHere = [&](const StunMessage& m) {
    return std::any_of(transactions_.begin(), transactions_.end(), [&](const Transaction& t) {
      return t.copiesSent > 0 && (t.socket == index || t.at == index) &&
             t.request.transactionId() == m.transactionId;
    });
  };
  const StunDatagram sorted =
      classifyStunDatagram(std::span(buffer).first(datagram->size), datagram->truncated, sentHere);
  if (sorted.kind != StunDatagramKind::Ours) {
    if (auto dropped = droppedUnread(sorted, datagram->from, buffer.size()))
      loop_.trace(*dropped);
    return;
  }
  const StunMessage& message = *sorted.message;
  for (Id id = 0; id < transactions_.size(); ++id) {
    Transaction& t = transactions_[id];
    // Must come before the general test, which would pass over this datagram because it did not
    // arrive on `at`.
    if (t.redirected && !t.state.done() && t.copiesSent > 0 && t.socket == index &&
        t.request.transactionId() == message.transactionId) {
      if (answeredSender(t, message, datagram->from))
        return;
      continue;
    }
    if (t.state.done() || t.copiesSent == 0 || t.at != index ||
        t.request.transactionId() != message.transactionId) {
      continue;
    }
    // Returns straight after, as one datagram settles at most one transaction and the callback may
    // have added more to the list.
    takeArrival(id, message, datagram->from);
    return;
  }
}

}  // namespace zelvo
