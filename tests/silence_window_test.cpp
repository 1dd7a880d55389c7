// The report's silence window from the round trips discovery saw.
#include <gtest/gtest.h>

#include "detect/report/silence_window.h"
#include "detect/text/wording.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

TEST(SilenceWindow, FewRoundTripsAboveTheFloorAndNeverPastTheUsersWindow) {
  struct Case {
    std::optional<std::chrono::nanoseconds> slowest;
    std::chrono::nanoseconds bound;
    std::chrono::milliseconds length;
    MessageId why;
  };
  const Case cases[] = {
      {1ms, 2500ms, 800ms, MessageId::WindowAtFloor},  // a clean network: the floor
      {160ms, 2500ms, 800ms, MessageId::WindowAtFloor},
      {300ms, 2500ms, 1500ms, MessageId::WindowFromRoundTrips},  // a satellite link
      {std::chrono::nanoseconds(300'000'001), 2500ms, 1505ms, MessageId::WindowFromRoundTrips},
      {600ms, 2500ms, 2500ms, MessageId::WindowAtTimeout},  // never past --timeout
      {2400ms, 2500ms, 2500ms, MessageId::WindowAtTimeout},
      {1ms, 500ms, 500ms, MessageId::WindowAtTimeout},  // a --timeout below the floor stands
      {std::nullopt, 2500ms, 2500ms, MessageId::WindowUnmeasured},
  };
  for (const Case& c : cases) {
    const SilenceWindow w = silenceWindowFor(c.slowest, c.bound);
    const std::string shown = say(w.why, Language::English);
    EXPECT_EQ(w.length, c.length) << shown;
    EXPECT_EQ(w.why.id(), c.why) << shown;
    EXPECT_EQ(shown.rfind("silence window " + std::to_string(c.length.count()) + " ms: ", 0), 0u)
        << shown;
  }
}

}  // namespace
}  // namespace zelvo
