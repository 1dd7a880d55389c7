// What one received datagram is to a STUN client waiting for its own transactions: too long to
// have been read whole, not STUN at all, STUN for another transaction, or one of its own. The
// classic exchange, the engine and the pair checks all sort what they receive the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "detect/base/endpoint.h"
#include "detect/base/message.h"
#include "detect/stun/stun_message.h"

namespace zelvo {

enum class StunDatagramKind { TooLong, NotStun, OtherTransaction, Ours };

struct StunDatagram {
  StunDatagramKind kind = StunDatagramKind::NotStun;
  std::optional<StunMessage> message;  // decoded: another transaction's, or ours
  std::string whyNotStun;              // the decoder's words, for NotStun
};

// Whether a decoded message belongs to one of the caller's transactions (for a peer that also
// takes requests, whether it is one the caller handles at all).
using IsOurs = std::function<bool(const StunMessage& message)>;

// `received` is what the buffer holds; `truncated`, that the datagram did not fit in it. A
// datagram cut short is never decoded: a shortened reply must not pass for a whole one.
StunDatagram classifyStunDatagram(std::span<const std::uint8_t> received, bool truncated,
                                  const IsOurs& ours);

// The trace line for a datagram dropped unread (too long, or not STUN) from `from`, read into a
// buffer of `bufferSize` bytes; none for a STUN message, whoever's it is.
std::optional<Message> droppedUnread(const StunDatagram& datagram, const Endpoint& from,
                                     std::size_t bufferSize);

}  // namespace zelvo
