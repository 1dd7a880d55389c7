#include "detect/report/silence_window.h"

#include <algorithm>
#include <string>

namespace zelvo {

SilenceWindow silenceWindowFor(std::optional<std::chrono::nanoseconds> slowest,
                               std::chrono::nanoseconds bound) {
  using std::chrono::milliseconds;
  const milliseconds limit = std::chrono::duration_cast<milliseconds>(bound);
  if (!slowest)
    return {limit, Message(MessageId::WindowUnmeasured, {std::to_string(limit.count())})};
  const milliseconds rtt = std::chrono::ceil<milliseconds>(*slowest);
  const milliseconds sized = rtt * kWindowRoundTrips;
  const std::string rttText = std::to_string(rtt.count());
  if (sized >= limit)
    return {limit, Message(MessageId::WindowAtTimeout, {std::to_string(limit.count()), rttText})};
  if (kWindowFloor >= limit)
    return {limit, Message(MessageId::WindowAtTimeout, {std::to_string(limit.count()), rttText})};
  if (sized <= kWindowFloor) {
    return {kWindowFloor,
            Message(MessageId::WindowAtFloor, {std::to_string(kWindowFloor.count()), rttText})};
  }
  return {sized,
          Message(MessageId::WindowFromRoundTrips,
                  {std::to_string(sized.count()), std::to_string(kWindowRoundTrips), rttText})};
}

std::chrono::milliseconds changeWindowFor(std::chrono::milliseconds groups,
                                          std::chrono::nanoseconds toOther,
                                          std::chrono::nanoseconds bound) {
  using std::chrono::milliseconds;
  const milliseconds sized = std::chrono::ceil<milliseconds>(toOther) * kWindowRoundTrips;
  const milliseconds limit = std::chrono::duration_cast<milliseconds>(bound);
  return std::max(groups, std::min(sized, limit));
}

}  // namespace zelvo
