// What the pair countdown prints and when, from tables: no terminal and no clock.
#include <gtest/gtest.h>

#include "console/pair_countdown.h"

namespace zelvo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(PairCountdown, DrawnOnlyOnAQuietTerminal) {
  struct Case {
    bool terminal, verbose, quiet, shown;
  };
  for (const Case& c : {Case{true, false, false, true}, Case{false, false, false, false},
                        Case{true, true, false, false}, Case{true, false, true, false},
                        Case{false, true, true, false}}) {
    EXPECT_EQ(countdownShown(c.terminal, c.verbose, c.quiet), c.shown)
        << c.terminal << c.verbose << c.quiet;
  }
}

TEST(PairCountdown, FigureRoundsUpAndStepsOnTheWholeSecond) {
  struct Case {
    milliseconds left;
    long long shown;
    seconds changesAtLeft;
  };
  // A window that has just begun shows all of it; the last part-second still shows 1.
  for (const Case& c :
       {Case{milliseconds(20000), 20, seconds(19)}, Case{milliseconds(19999), 20, seconds(19)},
        Case{milliseconds(19001), 20, seconds(19)}, Case{milliseconds(19000), 19, seconds(18)},
        Case{milliseconds(1), 1, seconds(0)}}) {
    const auto step = countdownStep(c.left);
    ASSERT_TRUE(step) << c.left.count();
    EXPECT_EQ(step->secondsLeft, c.shown) << c.left.count();
    EXPECT_EQ(step->changesAtLeft, c.changesAtLeft) << c.left.count();
  }
}

TEST(PairCountdown, NothingOnceTheWindowIsOver) {
  for (const milliseconds left : {milliseconds(0), milliseconds(-1), milliseconds(-5000)})
    EXPECT_FALSE(countdownStep(left)) << left.count();
}

TEST(PairCountdown, RedrawCoversTheLongerLineBefore) {
  struct Case {
    const char* text;
    std::size_t previous;
    const char* bytes;
  };
  for (const Case& c :
       {Case{"left: 10 s", 0, "\rleft: 10 s"}, Case{"left: 9 s", 10, "\rleft: 9 s "},
        Case{"left: 9 s", 9, "\rleft: 9 s"}, Case{"left: 100 s", 9, "\rleft: 100 s"}}) {
    EXPECT_EQ(countdownRedraw(c.text, c.previous), c.bytes) << c.text;
  }
}

TEST(PairCountdown, ClearBlanksTheLineAndReturns) {
  EXPECT_EQ(countdownClear(0), "");
  EXPECT_EQ(countdownClear(4), "\r    \r");
}

}  // namespace
}  // namespace zelvo
