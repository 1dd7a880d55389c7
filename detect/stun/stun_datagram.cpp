#include "detect/stun/stun_datagram.h"

namespace zelvo {

StunDatagram classifyStunDatagram(std::span<const std::uint8_t> received, bool truncated,
                                  const IsOurs& ours) {
  if (truncated)
    return StunDatagram{StunDatagramKind::TooLong, std::nullopt, {}};
  auto message = decodeStunMessage(received);
  if (!message)
    return StunDatagram{StunDatagramKind::NotStun, std::nullopt, message.error().message()};
  const StunDatagramKind kind =
      ours(*message) ? StunDatagramKind::Ours : StunDatagramKind::OtherTransaction;
  return StunDatagram{kind, std::move(message).value(), {}};
}

std::optional<Message> droppedUnread(const StunDatagram& datagram, const Endpoint& from,
                                     std::size_t bufferSize) {
  if (datagram.kind == StunDatagramKind::TooLong)
    return Message(MessageId::StunDroppedTooLong, {from.text(), std::to_string(bufferSize)});
  if (datagram.kind == StunDatagramKind::NotStun)
    return Message(MessageId::StunDroppedNotStun, {from.text(), datagram.whyNotStun});
  return std::nullopt;
}

}  // namespace zelvo
