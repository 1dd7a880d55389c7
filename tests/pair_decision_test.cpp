// The prediction table and the verdict, from values alone.
#include <gtest/gtest.h>

#include "detect/pair/pair_decision.h"

namespace zelvo {
namespace {

using N = NatSummary;
using E = Expectation;

TEST(PairPrediction, Table) {
  const struct {
    N a, b;
    E expected;
  } cases[] = {
      {N::Open, N::Symmetric, E::Direct},
      {N::FullCone, N::FullCone, E::Direct},
      {N::FullCone, N::Symmetric, E::Direct},
      {N::RestrictedCone, N::PortRestrictedCone, E::Direct},
      {N::RestrictedCone, N::Symmetric, E::Direct},
      {N::PortRestrictedCone, N::PortRestrictedCone, E::Direct},
      {N::PortRestrictedCone, N::Symmetric, E::NoDirectPath},
      {N::PortRestrictedCone, N::SymmetricPredictable, E::Direct},
      {N::Symmetric, N::Symmetric, E::NoDirectPath},
      {N::SymmetricPredictable, N::Symmetric, E::NoDirectPath},
      {N::Unknown, N::FullCone, E::Uncertain},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(predictPair(c.a, c.b).expected, c.expected)
        << natSummaryName(c.a) << " / " << natSummaryName(c.b);
    EXPECT_EQ(predictPair(c.b, c.a).expected, c.expected) << "either order";
  }
  EXPECT_EQ(predictPair(N::Symmetric, N::Symmetric).reason.id(),
            MessageId::PairPredictBothSymmetric);
}

TEST(PairPrediction, SummaryOfAReport) {
  EXPECT_EQ(natSummaryFor(RunOutcome::Symmetric, true), N::SymmetricPredictable);
  EXPECT_EQ(natSummaryFor(RunOutcome::Symmetric, std::nullopt), N::Symmetric);
  EXPECT_EQ(natSummaryFor(RunOutcome::PortRestrictedCone, false), N::PortRestrictedCone);
  EXPECT_EQ(natSummaryFor(RunOutcome::UdpBlocked, std::nullopt), N::Unknown);
}

TEST(PairOpening, HopsOutOfOurNatsOnly) {
  EXPECT_EQ(openingHopsFor(false, std::nullopt), 2);
  EXPECT_EQ(openingHopsFor(false, false), 2);
  EXPECT_EQ(openingHopsFor(false, true), 3);  // out of the provider's NAT as well
  EXPECT_EQ(openingHopsFor(true, false), 0);  // the server itself is within two hops
}

bool has(const PairVerdict& v, MessageId id) {
  for (const Message& m : v.reasons) {
    if (m.id() == id)
      return true;
  }
  return false;
}

TEST(PairVerdict, FromTheRecord) {
  CheckRecord worked;
  worked.pair = Candidate{CandidateKind::PeerReflexive, Endpoint{IpAddress::v4({1, 2, 3, 4}), 5}};
  const PairVerdict direct = decidePair(predictPair(N::Symmetric, N::RestrictedCone), worked,
                                        N::Symmetric, N::RestrictedCone, false);
  EXPECT_EQ(direct.result, PairResult::Direct);
  EXPECT_TRUE(direct.reasons.empty());
  EXPECT_FALSE(direct.disagrees);

  // Against the prediction: said so.
  EXPECT_TRUE(
      decidePair(predictPair(N::Symmetric, N::Symmetric), worked, N::Symmetric, N::Symmetric, false)
          .disagrees);

  CheckRecord silent;
  const PairVerdict none =
      decidePair(predictPair(N::Symmetric, N::Symmetric), silent, N::Symmetric, N::Symmetric, true);
  EXPECT_EQ(none.result, PairResult::NoDirectPath);
  EXPECT_FALSE(none.disagrees);
  EXPECT_TRUE(has(none, MessageId::PairReasonNothingHeard));
  EXPECT_TRUE(has(none, MessageId::PairPredictBothSymmetric));
  EXPECT_TRUE(has(none, MessageId::PairHelpPortControl));
  EXPECT_TRUE(has(none, MessageId::PairHelpIpv6));

  CheckRecord oneWay;
  oneWay.peerRequestHeard = true;
  const PairVerdict cones = decidePair(predictPair(N::FullCone, N::PortRestrictedCone), oneWay,
                                       N::FullCone, N::PortRestrictedCone, false);
  EXPECT_TRUE(cones.disagrees);
  EXPECT_TRUE(has(cones, MessageId::PairReasonOnlyTheirChecks));
  EXPECT_TRUE(has(cones, MessageId::PairHelpFirewall));
  EXPECT_FALSE(has(cones, MessageId::PairHelpIpv6));
}

}  // namespace
}  // namespace zelvo
