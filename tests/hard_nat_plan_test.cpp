// The hard-NAT method's decisions from the two codes alone: the roles, the prediction with it,
// the answer given at once, and the probe ports.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "detect/pair/hard_nat_plan.h"

namespace zelvo {
namespace {

using N = NatSummary;
using R = HardNatRole;
using E = Expectation;

TEST(HardNatPlan, RolesAndPredictionFromTheTwoCodes) {
  const struct {
    N own, peer;
    bool allowed, shared;
    R role;
    E expected;
  } cases[] = {
      {N::Symmetric, N::PortRestrictedCone, true, false, R::Opener, E::Direct},
      {N::PortRestrictedCone, N::Symmetric, true, false, R::Prober, E::Direct},
      {N::PortRestrictedCone, N::Symmetric, false, false, R::None, E::NoDirectPath},
      {N::PortRestrictedCone, N::Symmetric, true, true, R::None, E::Uncertain},
      // The plain checks already meet a new port at these cones, and predicted ports do too.
      {N::Symmetric, N::RestrictedCone, true, false, R::None, E::Direct},
      {N::FullCone, N::Symmetric, true, false, R::None, E::Direct},
      {N::Open, N::Symmetric, true, false, R::None, E::Direct},
      {N::PortRestrictedCone, N::SymmetricPredictable, true, false, R::None, E::Direct},
      {N::Symmetric, N::Symmetric, true, false, R::None, E::NoDirectPath},
      {N::SymmetricPredictable, N::Symmetric, true, false, R::None, E::NoDirectPath},
      {N::PortRestrictedCone, N::PortRestrictedCone, true, false, R::None, E::Direct},
      {N::Unknown, N::Symmetric, true, false, R::None, E::Uncertain},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(natSummaryName(c.own)) + " / " + natSummaryName(c.peer) +
                             (c.allowed ? "" : " --no-hard-nat") + (c.shared ? " shared" : "");
    EXPECT_EQ(hardNatRoleFor(c.own, c.peer, c.allowed, c.shared), c.role) << what;
    SharedNat shared;
    shared.samePublicAddress = c.shared;
    const Prediction p =
        predictWithHardNat(predictPair(c.own, c.peer, shared), c.own, c.peer, c.allowed);
    EXPECT_EQ(p.expected, c.expected) << what;
    EXPECT_EQ(p.reason.id() == MessageId::PairPredictHardNat, c.role != R::None) << what;
  }
}

TEST(HardNatPlan, TheOtherSideTakesTheOtherRole) {
  for (int a = 0; a < int(N::kCount); ++a) {
    for (int b = 0; b < int(N::kCount); ++b) {
      const R mine = hardNatRoleFor(N(a), N(b), true, false);
      const R theirs = hardNatRoleFor(N(b), N(a), true, false);
      EXPECT_EQ(mine == R::Opener, theirs == R::Prober) << a << " " << b;
      EXPECT_EQ(mine == R::None, theirs == R::None) << a << " " << b;
    }
  }
}

TEST(HardNatPlan, TheAnswerComesFromTheCodesOnlyWhereNoCheckCanMeet) {
  const Prediction both = predictPair(N::Symmetric, N::Symmetric);
  EXPECT_TRUE(relayFromCodes(both, N::Symmetric, N::Symmetric, false));
  EXPECT_FALSE(relayFromCodes(both, N::Symmetric, N::Symmetric, true)) << "IPv6 may get round";
  SharedNat shared;
  shared.samePublicAddress = true;
  EXPECT_FALSE(relayFromCodes(predictPair(N::Symmetric, N::Symmetric, shared), N::Symmetric,
                              N::Symmetric, false));
  EXPECT_FALSE(relayFromCodes(predictPair(N::SymmetricPredictable, N::Symmetric),
                              N::SymmetricPredictable, N::Symmetric, false));
  const PairVerdict v = verdictFromCodes(both);
  EXPECT_EQ(v.result, PairResult::NoDirectPath);
  ASSERT_GE(v.reasons.size(), 2u);
  EXPECT_EQ(v.reasons[0].id(), MessageId::PairReasonFromCodes);
  EXPECT_EQ(v.reasons[1].id(), MessageId::PairPredictBothSymmetric);
}

TEST(HardNatPlan, AMissIsNotAFriendWhoNeverRan) {
  PairVerdict v;
  v.result = PairResult::PeerNotHeard;
  explainHardNatMiss(v);
  EXPECT_EQ(v.result, PairResult::NoDirectPath);
  ASSERT_FALSE(v.reasons.empty());
  EXPECT_EQ(v.reasons[0].id(), MessageId::PairReasonHardNatMissed);
  PairVerdict direct;
  direct.result = PairResult::Direct;
  explainHardNatMiss(direct);
  EXPECT_EQ(direct.result, PairResult::Direct);
  EXPECT_TRUE(direct.reasons.empty());
}

TEST(HardNatPlan, ProbePortsAreDistinctAndInRange) {
  std::uint32_t state = 12345;
  const auto lcg = [&state] { return state = state * 1664525u + 1013904223u; };
  const struct {
    std::size_t count;
    std::size_t expected;
  } cases[] = {{0, 0}, {1, 1}, {kHardNatProbes, kHardNatProbes}, {70000, 65536 - 1024}};
  for (const auto& c : cases) {
    const auto ports = distinctProbePorts(c.count, lcg);
    EXPECT_EQ(ports.size(), c.expected) << c.count;
    const std::set<std::uint16_t> seen(ports.begin(), ports.end());
    EXPECT_EQ(seen.size(), ports.size()) << "no port twice";
    if (!ports.empty()) {
      EXPECT_GE(*seen.begin(), kHardNatLowestPort);
    }
  }
  // A source stuck on one value gives one port and stops, and one past the unbiased range none.
  EXPECT_EQ(distinctProbePorts(10, [] { return 7u; }).size(), 1u);
  EXPECT_TRUE(distinctProbePorts(10, [] { return 0xffffffffu; }).empty());
}

// Friends paste their codes seconds apart: the probes still due when the opener's mappings open,
// for an opener that reads its code `delay` after the prober, and the odds those probes give.
TEST(HardNatPlan, ProbesSpreadSoALateOpenerStillMeetsMost) {
  using std::chrono::milliseconds;
  const struct {
    milliseconds delay;
    std::size_t probes;
    double atLeast, below;
  } cases[] = {
      {milliseconds(0), kHardNatProbes, 0.98, 0.99},
      {milliseconds(300), kHardNatProbes, 0.98, 0.99},
      {milliseconds(1000), 936, 0.97, 0.98},
      {milliseconds(3000), 686, 0.93, 0.94},
      {milliseconds(5000), 436, 0.82, 0.83},
      {milliseconds(8000), 61, 0.21, 0.22},
      {milliseconds(8492), 0, 0.0, 1e-9},
      {milliseconds(20000), 0, 0.0, 1e-9},
  };
  for (const auto& c : cases) {
    const std::size_t probes = hardNatProbesFrom(c.delay);
    EXPECT_EQ(probes, c.probes) << c.delay.count() << " ms";
    EXPECT_GE(hardNatOdds(probes), c.atLeast) << c.delay.count() << " ms";
    EXPECT_LT(hardNatOdds(probes), c.below) << c.delay.count() << " ms";
  }
}

TEST(HardNatPlan, ProbeScheduleIsEvenAndEndsWellInsideThePairWindow) {
  EXPECT_EQ(hardNatProbeDue(0), kHardNatLead);
  for (std::size_t i = 1; i < kHardNatProbes; ++i)
    ASSERT_EQ(hardNatProbeDue(i) - hardNatProbeDue(i - 1), kHardNatPacing) << i;
  // The last probe about 8 s in: a prober that reads its code as late as 15 s after the opener
  // still ends before the opener's mappings of 30 s, and before its own 30 s window.
  EXPECT_GE(hardNatProbeDue(kHardNatProbes - 1), std::chrono::seconds(8));
  EXPECT_LE(hardNatProbeDue(kHardNatProbes - 1), std::chrono::seconds(9));
}

}  // namespace
}  // namespace zelvo
