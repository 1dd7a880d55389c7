// What the checks of silent mappings mean: plain functions over recorded observations, so every
// rule is tested from a table. Times are seconds of silence, measured from the last datagram that
// crossed the NAT for that mapping to the moment the server's redirected answer was sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/message.h"
#include "detect/stun/response_target.h"

namespace zelvo {

// The first round's idle times, each socket silent for its own: the ones up to `max`, and `max`
// itself as the last.
std::vector<double> lifetimeLadder(double max);

// How finely a lifetime is worth knowing: 10 % of it, never finer than 2 s.
double lifetimeResolution(double seconds);

// The second round inside (low, high): one idle every resolution step of `low`, below `high`.
std::vector<double> fineIdles(double low, double high);

// One mapping checked once after `idle` seconds of silence.
struct LifetimeCheck {
  double idle = 0;
  bool open = false;
};

// Where the lifetime lies: above `low` (0 when no check was open below the first closed one),
// at most `high` (none: every check was open). `contradicted` holds the first open check found
// above a closed one: the NAT forgot a mapping early, and the shorter figure is kept.
struct LifetimeBracket {
  std::optional<double> low, high;
  std::optional<LifetimeCheck> contradicted;
  bool any() const { return low.has_value() || high.has_value(); }
  // The middle of the bracket, when it has both ends.
  std::optional<double> estimate() const;
  // Narrow enough to stop: both ends within one resolution step, or open all the way to `max`.
  bool settled(double max) const;
};

LifetimeBracket bracketOf(const std::vector<LifetimeCheck>& checks);

// When the inbound-refresh test checks its mapping: once well inside the lifetime, once past its
// end, the second no later than the lifetime after the first. None when the bracket is too wide
// (or open) to place them, with the reason.
struct RefreshPlan {
  double first = 0, second = 0;  // seconds after the mapping's last outbound exchange
};
std::optional<RefreshPlan> planRefreshTest(const LifetimeBracket& single, Message* why);

// The two checks of the refresh test: the first must be open, or nothing can be told.
struct RefreshRecord {
  std::optional<bool> firstOpen;   // none: the server never answered
  std::optional<bool> secondOpen;  // none: not reached
};

// The keepalive interval: 80 % of the shorter lifetime's lower end, never below 10 s unless the
// lifetime itself is that short (under 12 s, where 10 s would leave no margin). None without a
// lower end.
std::optional<int> keepaliveFor(const LifetimeBracket& single, const LifetimeBracket& established);

struct LifetimeObservations {
  std::optional<std::string> server;
  std::optional<ResponseTarget> method;
  std::vector<Message> serverNotes;  // why each server could not be used
  double max = 600;
  std::vector<LifetimeCheck> single, established;
  bool singleLost = false, establishedLost = false;   // the server stopped answering
  Message refreshWhy{MessageId::RefreshNeedsExpiry};  // why no refresh test ran, if none did
  std::optional<RefreshRecord> refresh;
  std::optional<std::uint16_t> portBefore, portAfter;  // the expiry test's socket
  bool samePortAsked = false;
  bool interrupted = false;
};

struct LifetimeResult {
  bool measured = false;  // false: no server could be used
  LifetimeBracket single, established;
  std::optional<bool> inboundRefreshes;
  std::optional<bool> samePortAfterExpiry;
  std::optional<int> keepalive;
  bool partial = false;
  std::vector<Message> reasons;
};

LifetimeResult decideLifetime(const LifetimeObservations& observations);

}  // namespace zelvo
