// --lifetime: how long the NAT keeps a silent UDP mapping, after one outbound packet and after
// traffic both ways. Every socket sends, then stays silent for its own idle time; at that time
// another socket asks the server to answer at its mapping. A ladder of idle times runs side by
// side, and finer ones are started early enough to be checked beside the rung that closes, so the
// whole run takes about the lifetime plus one step, not one idle period after another.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "detect/base/mode_failure.h"
#include "detect/base/run_outcome.h"
#include "detect/lifetime/lifetime_decision.h"
#include "detect/servers/discovery.h"
#include "detect/servers/redirect_choice.h"

namespace zelvo {

// What is known while the run goes on, for a progress line.
struct LifetimeProgress {
  double elapsed = 0;
  LifetimeBracket single, established;
  double longestWait = 0;  // seconds until the last check still planned
};

struct LifetimeOptions : ServerListOptions {
  double max = 600;                                       // the longest idle time tried, seconds
  std::function<void(const LifetimeProgress&)> progress;  // about twice a second
  std::function<bool()> stopRequested;                    // looked at about five times a second
};

struct LifetimeRun {
  std::optional<ModeFailure> failure;  // the local address or a socket could not be had
  LifetimeObservations observations;
  LifetimeResult result;
  std::chrono::milliseconds duration{};
};

LifetimeRun runLifetime(const LifetimeOptions& options);

}  // namespace zelvo
