// STUN messages on a stream (TCP): nothing marks where one ends but the length in its header, so
// the reader keeps what has come so far and hands out each message once its header says it is
// whole. Pure: it never touches a socket, and a peer that trickles a byte at a time, sends a
// length far past any real reply, or sends something that is not STUN at all costs it at most
// kMaxStunStreamMessage bytes and ends in an error rather than a wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "detect/base/result.h"

namespace zelvo {

// A Binding reply is a few hundred bytes at most; a header announcing more is a peer to stop
// reading from, not one to buffer for.
constexpr std::size_t kMaxStunStreamMessage = 2048;

class StunStreamReader {
 public:
  // Appends bytes as they came off the stream: at most kMaxStunStreamMessage a read, with next()
  // drained after each. Past an error it keeps nothing more: a stream that lost its framing
  // cannot find it again.
  void feed(std::span<const std::uint8_t> bytes);

  // The next whole message (header and attributes), none while it is still partial, or the
  // error that ended the stream's framing (not STUN, or longer than kMaxStunStreamMessage).
  Result<std::optional<std::vector<std::uint8_t>>> next();

  // How many bytes are kept, waiting for the rest of their message.
  std::size_t pending() const { return buffer_.size(); }

 private:
  Error checkHeader() const;

  std::vector<std::uint8_t> buffer_;
  Error broken_;
};

}  // namespace zelvo
