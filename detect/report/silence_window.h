// How long the report's groups wait for answers: a few of the round trips discovery measured, at
// least a floor, at most the window the user set. A short window is only ever a faster one: the
// servers have already answered within the user's window before it is sized.
#pragma once

#include <chrono>
#include <optional>

#include "detect/base/message.h"

namespace zelvo {

// The groups' window is this many of the slowest round trip seen: the copies leave over its first
// two thirds, so the last one's answer may come back at more than three round trips.
constexpr int kWindowRoundTrips = 5;
// Never shorter: a round trip measured on a quiet moment says little of the next on Wi-Fi or a
// mobile link, and the copies of a request need room between them.
constexpr std::chrono::milliseconds kWindowFloor{800};

struct SilenceWindow {
  std::chrono::milliseconds length{};
  Message why;  // for the trace: what sized it
};

// `slowest` is the longest round trip discovery saw to a server the groups use (none: no figure,
// the user's window stands); `bound` is the user's window.
SilenceWindow silenceWindowFor(std::optional<std::chrono::nanoseconds> slowest,
                               std::chrono::nanoseconds bound);

// The change tests' window: their answers come from the server's other address, which discovery
// never timed and may be a slower path. Sized the same way from `toOther`, the round trip the
// mapping group saw there; never shorter than `groups`, the groups' own window, nor past `bound`.
std::chrono::milliseconds changeWindowFor(std::chrono::milliseconds groups,
                                          std::chrono::nanoseconds toOther,
                                          std::chrono::nanoseconds bound);

}  // namespace zelvo
