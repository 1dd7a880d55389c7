#include "detect/engine/stun_exchange.h"

#include <algorithm>
#include <array>

#include "detect/stun/change_request.h"
#include "detect/stun/mapped_address.h"
#include "detect/stun/stun_datagram.h"
#include "detect/stun/stun_message.h"

namespace zelvo {

namespace {

// Whatever way an exchange ends, the socket goes back to its owner without a deadline.
class DeadlineScope {
 public:
  explicit DeadlineScope(UdpSocket& socket) : socket_(socket) {}
  DeadlineScope(const DeadlineScope&) = delete;
  DeadlineScope& operator=(const DeadlineScope&) = delete;
  ~DeadlineScope() { socket_.setDeadline(std::nullopt); }

 private:
  UdpSocket& socket_;
};

Result<StunRequest> buildBindingRequest(bool changeIP, bool changePort) {
  StunRequest request;
  if (Error e = request.newTransactionId(); e.failed())
    return e;
  request.setType(kStunBindingRequest);
  if (changeIP || changePort) {
    if (Error e = changeRequest{changeIP, changePort}.AddTo(request); e.failed())
      return e;
  }
  return request;
}

long long millisecondsOf(Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

}  // namespace

Result<StunReply> sendStunRequest(UdpSocket& socket, const Endpoint& server, bool changeIP,
                                  bool changePort, const ExchangeOptions& options) {
  auto request = buildBindingRequest(changeIP, changePort);
  if (!request)
    return request.error();
  const TransactionId id = request->transactionId();
  const auto trace = [&](const Message& line) {
    if (options.trace != nullptr && *options.trace)
      (*options.trace)(line);
  };

  DeadlineScope scope(socket);
  const Deadline start = Clock::now();
  const Deadline end = start + std::chrono::duration_cast<Clock::duration>(options.window);
  const auto copyAt = [&](std::size_t n) {
    return std::chrono::duration_cast<Clock::duration>(stunCopyOffset(n, options.window));
  };
  std::size_t copiesSent = 0;
  std::array<std::uint8_t, kStunReceiveBufferSize> buffer;
  // Past the end of the window the socket still hands over what had already arrived, so a reply
  // queued behind a late wake-up counts; a few reads bound that, or a flood would never end it.
  constexpr int kReadsAfterTheWindow = 8;
  int readsAfterTheWindow = 0;
  for (;;) {
    if (Clock::now() >= end && readsAfterTheWindow++ == kReadsAfterTheWindow)
      return deadlinePassed();
    if (copiesSent < kStunCopies && Clock::now() >= start + copyAt(copiesSent)) {
      socket.setDeadline(end);
      if (Error e = socket.sendTo(server, request->raw()); e.failed())
        return e;
      if (copiesSent > 0) {
        trace(Message(MessageId::StunSentAgain,
                      {server.text(), std::to_string(millisecondsOf(Clock::now() - start)),
                       std::to_string(copiesSent + 1)}));
      }
      ++copiesSent;
    }
    // Wake for the next copy, or at the end of the window.
    Deadline wake = end;
    if (copiesSent < kStunCopies)
      wake = std::min(end, start + copyAt(copiesSent));
    socket.setDeadline(wake);

    // Any source will do: a reply to a change request comes from another address or port.
    auto datagram = socket.receiveFrom(buffer);
    if (!datagram) {
      if (Clock::now() < wake)
        return datagram.error();
      if (wake >= end)
        return datagram.error();  // the window has closed
      continue;                   // time for the next copy
    }
    // Neither a datagram that did not fit nor one that is not STUN is the reply: a stranger's
    // junk must not end the wait for it. A late reply to an earlier exchange, or a stranger's,
    // is not ours either: keep waiting.
    const StunDatagram sorted =
        classifyStunDatagram(std::span(buffer).first(datagram->size), datagram->truncated,
                             [&](const StunMessage& m) { return m.transactionId == id; });
    if (sorted.kind != StunDatagramKind::Ours) {
      if (auto dropped = droppedUnread(sorted, datagram->from, buffer.size()))
        trace(*dropped);
      continue;
    }
    const StunMessage& message = *sorted.message;

    auto mapped = readMappedEndpoint(message);
    if (!mapped)
      return mapped.error();
    return StunReply{mapped.value(),
                     datagram->from,
                     readAlternateAddress(message),
                     readResponseOrigin(message),
                     static_cast<int>(copiesSent),
                     std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start)};
  }
}

}  // namespace zelvo
