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

// The change tests wait for answers from the server's other address: a slower path there than
// the one discovery timed stretches their window, a faster one never shortens the groups'.
TEST(SilenceWindow, ChangeTestsSizedFromTheRoundTripToTheOtherAddress) {
  struct Case {
    const char* what;
    std::chrono::milliseconds groups;
    std::chrono::nanoseconds toOther;
    std::chrono::nanoseconds bound;
    std::chrono::milliseconds length;
  };
  const Case cases[] = {
      {"as fast as the primary", 800ms, 2ms, 2500ms, 800ms},
      {"at the groups' window exactly", 800ms, 160ms, 2500ms, 800ms},
      {"a slower path", 800ms, 300ms, 2500ms, 1500ms},
      {"part of a millisecond counts whole", 800ms, std::chrono::nanoseconds(300'000'001), 2500ms,
       1505ms},
      {"never past --timeout", 800ms, 900ms, 2500ms, 2500ms},
      {"faster than the primary", 1500ms, 10ms, 2500ms, 1500ms},
      {"a --timeout below the groups' window", 800ms, 300ms, 500ms, 800ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(changeWindowFor(c.groups, c.toOther, c.bound), c.length);
  }
}

}  // namespace
}  // namespace zelvo
