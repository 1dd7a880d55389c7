// How long one STUN transaction over UDP waits, when its copies leave and how much of a datagram
// is read: the classic exchange, the engine and the pair checks all go by these.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace zelvo {

constexpr std::chrono::nanoseconds kStunReplyTimeout{2'500'000'000};
constexpr std::size_t kStunReceiveBufferSize = 1024;

// When the copies of a request leave, counted from the first: RFC 5389 section 7.2.1 with an
// initial RTO of 250 ms. One lost datagram costs a quarter of a second, not the verdict; a server
// that never answers still costs exactly the window.
constexpr std::array<std::chrono::milliseconds, 4> kStunRetransmitSchedule{
    std::chrono::milliseconds(0), std::chrono::milliseconds(250), std::chrono::milliseconds(750),
    std::chrono::milliseconds(1750)};

}  // namespace zelvo
