// How long one STUN transaction over UDP waits, when its copies leave and how much of a datagram
// is read: the classic exchange, the engine and the pair checks all go by these.
#pragma once

#include <chrono>
#include <cstddef>

namespace zelvo {

constexpr std::chrono::nanoseconds kStunReplyTimeout{2'500'000'000};
constexpr std::size_t kStunReceiveBufferSize = 1024;

// Copies of one request: RFC 5389 section 7.2.1 allows seven. At 20 % loss each way a copy goes
// unanswered 36 % of the time, so seven leave a request unanswered about once in 1,300 where four
// did once in 60: silence then means silence.
constexpr std::size_t kStunCopies = 7;

// When copy `n` (from 0) leaves, counted from the first, for a request that waits `span` in all:
// evenly over its first two thirds, so the last copy's answer still has a third of the span to
// come back in, and a window sized from a few round trips keeps room for one that grows.
inline std::chrono::nanoseconds stunCopyOffset(std::size_t n, std::chrono::nanoseconds span) {
  return span * 2 / 3 * static_cast<long long>(n) / static_cast<long long>(kStunCopies - 1);
}

}  // namespace zelvo
