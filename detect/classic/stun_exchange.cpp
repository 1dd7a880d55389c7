#include "detect/classic/stun_exchange.h"

#include <array>

#include "detect/stun/change_request.h"
#include "detect/stun/mapped_address.h"
#include "detect/stun/stun_message.h"

namespace zelvo {

namespace {

// Whatever way an exchange ends, the socket goes back to its owner without a deadline.
class DeadlineScope {
 public:
  DeadlineScope(UdpSocket& socket, Deadline deadline) : socket_(socket) {
    socket_.setDeadline(deadline);
  }
  DeadlineScope(const DeadlineScope&) = delete;
  DeadlineScope& operator=(const DeadlineScope&) = delete;
  ~DeadlineScope() { socket_.setDeadline(std::nullopt); }

 private:
  UdpSocket& socket_;
};

Result<StunRequest> buildBindingRequest(bool changeIP, bool changePort) {
  StunRequest request;
  if (Error e = request.newTransactionId())
    return e;
  request.setType(kStunBindingRequest);
  if (changeIP || changePort) {
    if (Error e = changeRequest{changeIP, changePort}.AddTo(request))
      return e;
  }
  return request;
}

}  // namespace

Result<StunReply> sendStunRequest(UdpSocket& socket, const Endpoint& server, bool changeIP,
                                  bool changePort) {
  auto request = buildBindingRequest(changeIP, changePort);
  if (!request)
    return request.error();
  const TransactionId id = request->transactionId();

  DeadlineScope scope(
      socket, Clock::now() + std::chrono::duration_cast<Clock::duration>(kStunReplyTimeout));

  if (Error e = socket.sendTo(server, request->raw()))
    return e;

  std::array<std::uint8_t, kStunReceiveBufferSize> buffer;
  for (;;) {
    // Any source will do: a reply to a change request comes from another address or port.
    auto datagram = socket.receiveFrom(buffer);
    if (!datagram)
      return datagram.error();

    auto message = decodeStunMessage(std::span(buffer).first(datagram->size));
    if (!message)
      return message.error();
    // A late reply to an earlier exchange, or a stranger's: not ours, keep waiting.
    if (message->transactionId != id)
      continue;

    auto mapped = readMappedEndpoint(*message);
    if (!mapped)
      return mapped.error();
    return StunReply{mapped.value(), datagram->from};
  }
}

}  // namespace zelvo
