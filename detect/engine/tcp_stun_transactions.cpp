/*
 * Carries each Binding Request over a TCP connection of its own and steps it through connect,
 * send, read and close as the poll loop reports sockets ready. request() starts the connection;
 * before each wait the loop calls listSockets(), and then readable() with the position that woke,
 * which finishes the connect or reads. take() stores the answer and fail() the reason, and both
 * drop the stream, so a stream still held means a transaction under way.
 */
#include "detect/engine/tcp_stun_transactions.h"

#include <array>
#include <chrono>
#include <string>

#include "detect/stun/error_code.h"
#include "detect/stun/mapped_address.h"
#include "detect/stun/stun_integrity.h"

namespace zelvo {

namespace {


}  // namespace

TcpStunTransactions::Id TcpStunTransactions::request(const Endpoint& from, const Endpoint& to) {
  const Id id = transactions_.size();
  // The deque only grows at its end, so IDs, which are positions in it, and references such as `t`
  // stay valid as more are added.
  Transaction& t = transactions_.emplace_back();
  t.to = to;
  // Taken before the connect, so the round trip that take() works out includes the TCP handshake.
  t.start = Clock::now();
  t.request.setType(kStunBindingRequest);
  if (Error e = t.request.newTransactionId(); e.failed()) {
    fail(t, Message(MessageId::EngineNoRequest, {e.message()}));
    return id;
  }
  auto stream = TcpStream::startConnect(from, to);
  if (!stream) {
    fail(t, Message(MessageId::EngineTcpFailed, {to.text(), stream.error().message()}));
    return id;
  }
  // Copied out now because the stream is dropped when the transaction ends, while local() can be
  // asked afterwards.
  if (auto bound = stream->localEndpoint())
    t.local = *bound;
  t.stream = std::move(*stream);
  if (!t.stream->connecting())
    connected(t);
  return id;
}

bool TcpStunTransactions::open() const {
  for (const Transaction& t : transactions_) {
    if (!t.state.done())
      return true;
  }
  return false;
}

void TcpStunTransactions::listSockets(std::vector<Waitable>& into) const {
  // Finished transactions give no socket, so positions and IDs differ: with 0 and 2 still open,
  // listed_ is {0, 2} and index 1 means transaction 2.
  listed_.clear();
  for (Id id = 0; id < transactions_.size(); ++id) {
    if (transactions_[id].stream) {
      into.emplace_back(*transactions_[id].stream);
      listed_.push_back(id);
    }
  }
}

void TcpStunTransactions::readable(std::size_t index) {
  if (index >= listed_.size())
    return;
  Transaction& t = transactions_[listed_[index]];
  if (!t.stream)
    return;
  // Ready means two things: on a connected stream there is something to read, on a connecting one
  // the connect may have an outcome.
  if (!t.stream->connecting()) {
    receive(t);
    return;
  }
  if (Error e = t.stream->finishConnect(); e.failed()) {
    fail(t, Message(MessageId::EngineTcpFailed, {t.to.text(), e.message()}));
    return;
  }
  if (!t.stream->connecting())
    connected(t);
}

// The request is a few dozen bytes into an empty send buffer: it goes at once, and the loop's
// deadline bounds it all the same.
void TcpStunTransactions::connected(Transaction& t) {
  if (Error e = t.stream->sendAll(t.request.raw(), loop_.end()); e.failed())
    fail(t, Message(MessageId::EngineTcpFailed, {t.to.text(), e.message()}));
}

void TcpStunTransactions::receive(Transaction& t) {
  std::array<std::uint8_t, kMaxStunStreamMessage> buffer{};
  // The wait said it is readable: the read takes what is there, with a deadline only so that a
  // platform's spurious wake cannot hold the loop.
  auto n = t.stream->receiveSome(buffer, Clock::now() + std::chrono::milliseconds(1));
  if (!n) {
    fail(t, Message(MessageId::EngineTcpFailed, {t.to.text(), n.error().message()}));
    return;
  }
  if (*n == 0) {
    fail(t, Message(MessageId::EngineTcpClosed, {t.to.text()}));
    return;
  }
  t.reader.feed(std::span<const std::uint8_t>(buffer).first(*n));
  // One read may bring part of a message or several. The reader keeps the remainder between reads,
  // messages with another ID are passed over, and the loop ends when no whole message is left or
  // take() has dropped the stream.
  while (t.stream) {
    auto next = t.reader.next();
    if (!next) {
      fail(t, Message(MessageId::EngineTcpNotStun, {t.to.text(), next.error().message()}));
      return;
    }
    if (!next->has_value())
      return;
    auto message = decodeStunMessage(**next);
    if (!message) {
      fail(t, Message(MessageId::EngineTcpNotStun, {t.to.text(), message.error().message()}));
      return;
    }
    if (message->transactionId == t.request.transactionId())
      take(t, *message);
  }
}

void TcpStunTransactions::take(Transaction& t, const StunMessage& message) {
  if (message.type == kStunBindingError) {
    // Code 0 stands for an error response whose code could not be read; the transaction still
    // counts as refused, but the message names no code.
    t.state.refusedWith = readErrorCode(message).value_or(0);
    t.state.refusedFrom = t.to;
    fail(t, *t.state.refusedWith != 0 ? Message(MessageId::EngineErrorResponseCode,
                                                {t.to.text(), std::to_string(*t.state.refusedWith)})
                                      : Message(MessageId::EngineErrorResponse, {t.to.text()}));
    return;
  }
  if (message.type != kStunBindingSuccess)
    return;  // not an answer: keep reading
  auto mapped = readMappedEndpoint(message);
  if (!mapped) {
    fail(t, Message(MessageId::EngineNoMapped, {t.to.text(), mapped.error().message()}));
    return;
  }
  Arrival arrival;
  arrival.from = t.to;  // a stream's answer comes from where it was connected
  arrival.mapped = *mapped;
  arrival.alternate = readAlternateAddress(message);
  arrival.origin = readResponseOrigin(message);
  arrival.roundTrip = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t.start);
  arrival.sinceFirstCopy = arrival.roundTrip;  // a stream sends its request once
  t.state.arrival = arrival;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(arrival.roundTrip);
  loop_.trace(Message(MessageId::EngineTcpArrived,
                      {t.to.text(), std::to_string(ms.count()), mapped->text()}));
  t.stream.reset();
}

void TcpStunTransactions::fail(Transaction& t, Message problem) {
  // Traced first, because the next line moves the message away.
  loop_.trace(problem);
  t.state.problem = std::move(problem);
  t.stream.reset();
}

}  // namespace zelvo
