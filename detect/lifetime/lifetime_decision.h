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

// One mapping checked once after `idle` seconds of silence. Closed means the server answered the
// asking socket's own request at that moment but its answer at the mapping never came.
struct LifetimeCheck {
  double idle = 0;
  bool open = false;
};

// Where the lifetime lies: above `low` (0 when no check was open below the first closed one),
// at most `high` (none: every check was open). An answer at a mapping proves it open; a lost one
// may be loss, so a closed check bounds the lifetime only once a second closed check no more than
// half a resolution step older confirms it. `toConfirm` is the shortest closed check inside the
// bracket still waiting for that second one (a check at its age is due); a closed check below an
// open one was loss and counts for nothing. `contradicted` holds the first open check found above
// a confirmed closure: the NAT forgot a mapping early, and the shorter figure is kept.
struct LifetimeBracket {
  std::optional<double> low, high;
  std::optional<double> toConfirm;
  std::optional<LifetimeCheck> contradicted;
  bool any() const { return low.has_value() || high.has_value(); }
  // The middle of the bracket, once it is narrow enough to be a figure.
  std::optional<double> estimate() const;
  // Narrow enough to stop: both ends within one resolution step, or open all the way to `max`.
  bool settled(double max) const;
};

LifetimeBracket bracketOf(const std::vector<LifetimeCheck>& checks);

// When the inbound-refresh test checks its mapping, in seconds after its one outbound packet:
// every `every` seconds until one check is at least `until`, past the end of the lifetime after
// one packet. Each check's answer is an inbound packet; a NAT that refreshes on it may hold the
// mapping only as long as a flow with traffic both ways (Linux does), so the checks come within
// 80 % of the shorter lifetime of each other. None when a lifetime is not known closely enough,
// with the reason.
struct RefreshPlan {
  double every = 0, until = 0;
  int checks() const;
};
std::optional<RefreshPlan> planRefreshTest(const LifetimeBracket& single,
                                           const LifetimeBracket& established, Message* why);

// The refresh test's checks: every one before the last must be open, or nothing can be told.
struct RefreshRecord {
  std::optional<bool> firstOpen;   // every check before the last; none: the server never answered
  std::optional<bool> secondOpen;  // the one past the end; none: not reached
};

// The keepalive interval: 80 % of the shorter lifetime's lower end, at least 1 s. None unless
// both lifetimes have a lower end above 0: the one not measured could be the shorter.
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
  bool keepaliveProvisional = false;  // built on a lifetime not narrowed down
  bool partial = false;
  std::vector<Message> reasons;
};

LifetimeResult decideLifetime(const LifetimeObservations& observations);

}  // namespace zelvo
