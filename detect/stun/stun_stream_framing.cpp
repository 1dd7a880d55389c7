#include "detect/stun/stun_stream_framing.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "detect/stun/stun_message.h"

namespace zelvo {

namespace {

std::uint32_t readU32(std::span<const std::uint8_t> b) {
  return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
         static_cast<std::uint32_t>(b[2]) << 8 | b[3];
}

// The attributes' length as the header gives it.
std::size_t declaredLength(std::span<const std::uint8_t> header) {
  return static_cast<std::size_t>(header[2]) << 8 | header[3];
}

}  // namespace

void StunStreamReader::feed(std::span<const std::uint8_t> bytes) {
  if (broken_.failed())
    return;
  // A caller that drains next() after each read keeps less than one message plus one read: more
  // than that is a caller reading past its bound, which ends the framing rather than the memory.
  if (buffer_.size() + bytes.size() > 2 * kMaxStunStreamMessage) {
    broken_ =
        Error("stream: more than " + std::to_string(2 * kMaxStunStreamMessage) + " bytes unread");
    buffer_.clear();
    return;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

// Judged from as much of the header as has come: a first byte, a cookie or a length that no STUN
// message has fails at once, not after waiting for the rest.
Error StunStreamReader::checkHeader() const {
  const std::span<const std::uint8_t> b(buffer_);
  if (!b.empty() && (b[0] & 0xC0) != 0)
    return Error("stream: not STUN (the first two bits are not zero)");
  if (b.size() >= 4) {
    const std::size_t length = declaredLength(b);
    if (length % 4 != 0)
      return Error("stream: not STUN (a message length that is not a multiple of 4)");
    if (kStunHeaderSize + length > kMaxStunStreamMessage)
      return Error("stream: a message longer than " + std::to_string(kMaxStunStreamMessage) +
                   " bytes");
  }
  if (b.size() >= 8 && readU32(b.subspan(4, 4)) != kStunMagicCookie)
    return Error("stream: not STUN (no magic cookie)");
  return Error();
}

Result<std::optional<std::vector<std::uint8_t>>> StunStreamReader::next() {
  if (broken_.failed())
    return broken_;
  if (Error e = checkHeader(); e.failed()) {
    broken_ = e;
    buffer_.clear();
    return broken_;
  }
  if (buffer_.size() < kStunHeaderSize)
    return std::optional<std::vector<std::uint8_t>>();
  const std::size_t whole = kStunHeaderSize + declaredLength(buffer_);
  if (buffer_.size() < whole)
    return std::optional<std::vector<std::uint8_t>>();
  const auto end = buffer_.begin() + static_cast<std::ptrdiff_t>(whole);
  std::vector<std::uint8_t> message(buffer_.begin(), end);
  buffer_.erase(buffer_.begin(), end);
  return std::optional<std::vector<std::uint8_t>>(std::move(message));
}

}  // namespace zelvo
