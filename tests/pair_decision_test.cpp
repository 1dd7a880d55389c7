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
      {N::Open, N::PortRestrictedCone, E::Direct},
      {N::Open, N::Open, E::Direct},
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
  EXPECT_EQ(natSummaryFor(RunOutcome::RestrictedCone, std::nullopt), N::RestrictedCone);
  EXPECT_EQ(natSummaryFor(RunOutcome::OpenInternet, true), N::Open);
  EXPECT_EQ(natSummaryFor(RunOutcome::FullCone, std::nullopt), N::FullCone);
}

Candidate candidate(CandidateKind kind, std::array<std::uint8_t, 4> address, std::uint16_t port) {
  return Candidate{kind, Endpoint{IpAddress::v4(address), port}};
}

// Two LANs behind one NAT: both codes name its public address, and the NAT types say nothing of
// whether the checks come back in.
TEST(PairPrediction, BehindOneNat) {
  using K = CandidateKind;
  PairCode a, b;
  a.candidates = {candidate(K::Host, {10, 0, 1, 2}, 4000),
                  candidate(K::ServerReflexive, {203, 0, 113, 6}, 4000)};
  b.candidates = {candidate(K::Host, {10, 0, 2, 2}, 5000),
                  candidate(K::ServerReflexive, {203, 0, 113, 6}, 5000)};
  const SharedNat apart = sharedNatOf(a, b, false);
  EXPECT_TRUE(apart.samePublicAddress);
  EXPECT_FALSE(apart.hostsOnOneNetwork);
  PairCode lan = b;
  lan.candidates[0] = candidate(K::Host, {10, 0, 1, 9}, 5000);
  EXPECT_TRUE(sharedNatOf(a, lan, false).hostsOnOneNetwork);
  PairCode elsewhere = b;
  elsewhere.candidates[1] = candidate(K::ServerReflexive, {198, 51, 100, 7}, 5000);
  EXPECT_FALSE(sharedNatOf(a, elsewhere, true).samePublicAddress);

  const struct {
    std::optional<bool> hairpinning;
    bool oneNetwork;
    E expected;
    MessageId reason;
  } cases[] = {
      {false, false, E::NoDirectPath, MessageId::PairPredictSharedNoHairpin},
      {true, false, E::Direct, MessageId::PairPredictSharedHairpin},
      {std::nullopt, false, E::Uncertain, MessageId::PairPredictSharedUnknown},
      {false, true, E::Direct, MessageId::PairPredictSharedLan},
  };
  for (const auto& c : cases) {
    const Prediction p = predictPair(N::PortRestrictedCone, N::PortRestrictedCone,
                                     {true, c.hairpinning, c.oneNetwork});
    EXPECT_EQ(p.expected, c.expected) << static_cast<int>(c.reason);
    EXPECT_EQ(p.reason.id(), c.reason);
    EXPECT_TRUE(p.sharedNat);
  }
  EXPECT_FALSE(predictPair(N::PortRestrictedCone, N::PortRestrictedCone).sharedNat);
}

// An open host's code names its own address: another code with that address is the same host,
// not a second one behind a shared NAT. Were the open host summed up as a full cone, it would be.
TEST(PairPrediction, AnOpenHostSharesNoNat) {
  using K = CandidateKind;
  PairCode a, b;
  a.candidates = {candidate(K::ServerReflexive, {203, 0, 113, 6}, 4000)};
  b.candidates = {candidate(K::ServerReflexive, {203, 0, 113, 6}, 5000)};
  for (const auto& [nat, shared] : {std::pair{N::Open, false}, std::pair{N::FullCone, true},
                                    std::pair{N::RestrictedCone, true}}) {
    a.nat = b.nat = nat;
    EXPECT_EQ(sharedNatOf(a, b, false).samePublicAddress, shared) << natSummaryName(nat);
  }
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

enum class Heard { Nothing, TheirChecks, TheirAnswers, BothApart, Pair };

CheckRecord recordOf(Heard heard) {
  CheckRecord r;
  r.peerRequestHeard = heard == Heard::TheirChecks || heard == Heard::BothApart;
  r.peerAnswerHeard = heard == Heard::TheirAnswers || heard == Heard::BothApart;
  if (r.peerRequestHeard)
    r.requestFrom = Endpoint{IpAddress::v4({203, 0, 113, 10}), 40001};
  if (r.peerAnswerHeard)
    r.answerFrom = Endpoint{IpAddress::v4({203, 0, 113, 10}), 5000};
  if (heard == Heard::Pair) {
    r.peerRequestHeard = r.peerAnswerHeard = true;
    r.pair = Candidate{CandidateKind::PeerReflexive, Endpoint{IpAddress::v4({1, 2, 3, 4}), 5}};
  }
  return r;
}

TEST(PairVerdict, FromTheRecord) {
  using M = MessageId;
  using R = PairResult;
  const SharedNat noHairpin{true, false, false};
  struct Given {
    N own, peer;
    SharedNat shared;
    Heard heard;
    bool ipv6;
  };
  struct Want {
    R result;
    bool disagrees;
  };
  const struct {
    const char* name;
    Given given;
    Want want;
    std::vector<M> said, unsaid;
  } cases[] = {
      {"a pair against the prediction",
       {N::Symmetric, N::Symmetric, {}, Heard::Pair, false},
       {R::Direct, true},
       {},
       {}},
      {"a pair where nothing could be told",
       {N::Unknown, N::FullCone, {}, Heard::Pair, false},
       {R::Direct, false},
       {},
       {}},
      {"both symmetric, silent: as the NAT types predict",
       {N::Symmetric, N::Symmetric, {}, Heard::Nothing, true},
       {R::NoDirectPath, false},
       {M::PairReasonNothingHeard, M::PairPredictBothSymmetric, M::PairHelpPortControl,
        M::PairHelpIpv6, M::PairHelpRelay},
       {M::PairReasonNotStarted}},
      {"cones, silent: the friend never ran",
       {N::PortRestrictedCone, N::RestrictedCone, {}, Heard::Nothing, true},
       {R::PeerNotHeard, false},
       {M::PairReasonNotStarted, M::PairReasonEarlyChecks, M::PairHelpRetryTogether},
       {M::PairHelpRelay, M::PairHelpIpv6, M::PairHelpFirewall}},
      {"an open host, silent: its own NAT moved nothing",
       {N::Open, N::PortRestrictedCone, {}, Heard::Nothing, false},
       {R::PeerNotHeard, false},
       {M::PairReasonNotStarted},
       {M::PairReasonEarlyChecks}},
      {"uncertain prediction, silent",
       {N::Unknown, N::Symmetric, {}, Heard::Nothing, false},
       {R::PeerNotHeard, false},
       {M::PairReasonNotStarted, M::PairReasonEarlyChecks},
       {M::PairHelpRelay}},
      // Only a filtering NAT whose mapping holds for every destination is moved by checks that
      // came first: a full cone lets them in, a symmetric NAT moves every mapping anyway.
      {"a full cone, silent: the early checks were let in",
       {N::FullCone, N::PortRestrictedCone, {}, Heard::Nothing, false},
       {R::PeerNotHeard, false},
       {M::PairReasonNotStarted, M::PairHelpRetryTogether},
       {M::PairReasonEarlyChecks}},
      {"we symmetric against a full cone, silent",
       {N::Symmetric, N::FullCone, {}, Heard::Nothing, false},
       {R::PeerNotHeard, false},
       {M::PairReasonNotStarted},
       {M::PairReasonEarlyChecks, M::PairHelpRelay}},
      {"cones, only their checks",
       {N::FullCone, N::PortRestrictedCone, {}, Heard::TheirChecks, false},
       {R::NoDirectPath, true},
       {M::PairReasonOnlyTheirChecks, M::PairHelpFirewall, M::PairHelpRelay},
       {M::PairHelpIpv6, M::PairHelpPortControl}},
      {"cones, heard both ways on different addresses",
       {N::PortRestrictedCone, N::PortRestrictedCone, {}, Heard::BothApart, false},
       {R::NoDirectPath, true},
       {M::PairReasonHeardApart},
       {M::PairReasonOnlyTheirChecks, M::PairReasonOnlyTheirAnswers}},
      {"only the peer symmetric, only their answers",
       {N::FullCone, N::Symmetric, {}, Heard::TheirAnswers, false},
       {R::NoDirectPath, true},
       {M::PairReasonOnlyTheirAnswers, M::PairHelpPortControl},
       {M::PairHelpFirewall}},
      {"only we symmetric, as predicted",
       {N::Symmetric, N::PortRestrictedCone, {}, Heard::TheirChecks, true},
       {R::NoDirectPath, false},
       {M::PairPredictPortFilterMeetsSymmetric, M::PairHelpPortControl, M::PairHelpIpv6},
       {}},
      {"uncertain prediction, no pair",
       {N::Unknown, N::PortRestrictedCone, {}, Heard::TheirChecks, false},
       {R::NoDirectPath, false},
       {M::PairHelpRelay},
       {M::PairHelpFirewall, M::PairHelpPortControl, M::PairPredictUnknown}},
      {"an open host, a port-restricted peer, only their checks",
       {N::Open, N::PortRestrictedCone, {}, Heard::TheirChecks, false},
       {R::NoDirectPath, true},
       {M::PairReasonOnlyTheirChecks, M::PairHelpFirewall, M::PairHelpRelay},
       {M::PairHelpPortControl, M::PairReasonEarlyChecks, M::PairPredictPortFilterMeetsSymmetric}},
      {"only we symmetric, against a full cone, only their answers",
       {N::Symmetric, N::FullCone, {}, Heard::TheirAnswers, false},
       {R::NoDirectPath, true},
       {M::PairReasonOnlyTheirAnswers, M::PairHelpPortControl, M::PairHelpRelay},
       {M::PairHelpFirewall, M::PairPredictConeTakesNewPort}},
      {"uncertain prediction, heard both ways apart",
       {N::Unknown, N::Symmetric, {}, Heard::BothApart, true},
       {R::NoDirectPath, false},
       {M::PairReasonHeardApart, M::PairHelpPortControl, M::PairHelpIpv6, M::PairHelpRelay},
       {M::PairHelpFirewall, M::PairPredictUnknown}},
      {"one NAT, two LANs, no hairpinning, silent",
       {N::PortRestrictedCone, N::PortRestrictedCone, noHairpin, Heard::Nothing, false},
       {R::NoDirectPath, false},
       {M::PairReasonNothingHeard, M::PairPredictSharedNoHairpin, M::PairHelpSharedNat},
       {M::PairHelpFirewall, M::PairHelpPortControl}},
      {"one NAT, two LANs, no hairpinning, their answers",
       {N::PortRestrictedCone, N::PortRestrictedCone, noHairpin, Heard::TheirAnswers, false},
       {R::NoDirectPath, false},
       {M::PairPredictSharedNoHairpin, M::PairHelpSharedNat},
       {M::PairHelpFirewall}},
  };
  for (const auto& c : cases) {
    const Given& g = c.given;
    const PairVerdict v =
        decidePair(predictPair(g.own, g.peer, g.shared), recordOf(g.heard), g.own, g.peer, g.ipv6);
    EXPECT_EQ(v.result, c.want.result) << c.name;
    EXPECT_EQ(v.disagrees, c.want.disagrees) << c.name;
    if (c.want.result == R::Direct) {
      EXPECT_TRUE(v.reasons.empty()) << c.name;
    }
    for (M id : c.said)
      EXPECT_TRUE(has(v, id)) << c.name << ": lacks " << static_cast<int>(id);
    for (M id : c.unsaid)
      EXPECT_FALSE(has(v, id)) << c.name << ": says " << static_cast<int>(id);
  }
}

// What was heard is said with the addresses, so a reader can tell whose NAT changed the port.
TEST(PairVerdict, HeardApartNamesTheAddresses) {
  const PairVerdict v =
      decidePair(predictPair(N::PortRestrictedCone, N::PortRestrictedCone),
                 recordOf(Heard::BothApart), N::PortRestrictedCone, N::PortRestrictedCone, false);
  ASSERT_FALSE(v.reasons.empty());
  EXPECT_EQ(v.reasons.front().id(), MessageId::PairReasonHeardApart);
  ASSERT_EQ(v.reasons.front().args().size(), 2u);
}

}  // namespace
}  // namespace zelvo
