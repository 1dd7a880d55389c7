// The report's conclusions from tables of recorded observations: no sockets.
#include <gtest/gtest.h>

#include "detect/report/decision.h"
#include "detect/report/transaction_engine.h"
#include "tests/stun_bytes.h"

namespace zelvo {
namespace {

using test::endpointOf;

const Endpoint kPrimary = endpointOf({198, 51, 100, 10}, 3478);           // A1:P1
const Endpoint kAlternate = endpointOf({198, 51, 100, 11}, 3479);         // A2:P2
const Endpoint kAlternateAddress = endpointOf({198, 51, 100, 11}, 3478);  // A2:P1
const Endpoint kAlternatePort = endpointOf({198, 51, 100, 10}, 3479);     // A1:P2
const Endpoint kLocal = endpointOf({10, 0, 0, 2}, 40000);

Answer answer(const Endpoint& from, std::uint16_t mappedPort,
              std::optional<Endpoint> origin = std::nullopt) {
  return Answer{from, origin, endpointOf({203, 0, 113, 2}, mappedPort)};
}

MappingObservations mapping(Seen primary, Seen alternateAddress, Seen alternateBoth,
                            std::optional<Endpoint> alternate = kAlternate) {
  MappingObservations m;
  m.primary = kPrimary;
  m.alternate = alternate;
  m.local = kLocal;
  m.toPrimary = primary;
  m.toAlternateAddress = alternateAddress;
  m.toAlternateBoth = alternateBoth;
  return m;
}

TEST(ReportDecision, MappingFromWhatEachDestinationSaw) {
  struct Case {
    const char* what;
    MappingObservations seen;
    Behaviour want;
    const char* reasonHas;
  };
  const Case cases[] = {
      {"one port for all",
       mapping(answer(kPrimary, 1), answer(kAlternateAddress, 1), answer(kAlternate, 1)),
       Behaviour::EndpointIndependent, ""},
      {"a port per address",
       mapping(answer(kPrimary, 1), answer(kAlternateAddress, 2), answer(kAlternate, 2)),
       Behaviour::AddressDependent, ""},
      {"a port per address and port",
       mapping(answer(kPrimary, 1), answer(kAlternateAddress, 2), answer(kAlternate, 3)),
       Behaviour::AddressAndPortDependent, ""},
      // The second destination alone settles independence: the third is not needed.
      {"independent, third silent",
       mapping(answer(kPrimary, 1), answer(kAlternateAddress, 1), std::nullopt),
       Behaviour::EndpointIndependent, ""},
      {"dependent, third silent",
       mapping(answer(kPrimary, 1), answer(kAlternateAddress, 2), std::nullopt), Behaviour::Unknown,
       "did not answer"},
      {"alternate address silent", mapping(answer(kPrimary, 1), std::nullopt, std::nullopt),
       Behaviour::Unknown, "did not answer"},
      {"no alternate named", mapping(answer(kPrimary, 1), std::nullopt, std::nullopt, std::nullopt),
       Behaviour::Unknown, "names no other address"},
      {"alternate on the same IP",
       mapping(answer(kPrimary, 1), std::nullopt, std::nullopt, kAlternatePort), Behaviour::Unknown,
       "same IP address"},
      {"primary silent", mapping(std::nullopt, std::nullopt, std::nullopt), Behaviour::Unknown,
       "no answer from the primary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Judged judged = decideMapping(c.seen);
    EXPECT_EQ(judged.behaviour, c.want);
    EXPECT_NE(judged.reason.find(c.reasonHas), std::string::npos) << judged.reason;
    EXPECT_EQ(judged.reason.empty(), c.want != Behaviour::Unknown);
  }
}

FilteringObservations filtering(Seen changeBoth, Seen changePort, bool alternateAnswers = true) {
  FilteringObservations f;
  f.primary = kPrimary;
  f.alternate = kAlternate;
  f.binding = answer(kPrimary, 1);
  f.changeBoth = changeBoth;
  f.changePort = changePort;
  f.alternateAddressAnswers = f.alternatePortAnswers = alternateAnswers;
  return f;
}

TEST(ReportDecision, FilteringCountsOnlyAnswersFromExactlyWhereAsked) {
  struct Case {
    const char* what;
    FilteringObservations seen;
    Behaviour want;
    const char* reasonHas;
  };
  const Case cases[] = {
      {"both changes answered", filtering(answer(kAlternate, 1), answer(kAlternatePort, 1)),
       Behaviour::EndpointIndependent, ""},
      {"origin agrees", filtering(answer(kAlternate, 1, kAlternate), std::nullopt),
       Behaviour::EndpointIndependent, ""},
      {"only the port change", filtering(std::nullopt, answer(kAlternatePort, 1)),
       Behaviour::AddressDependent, ""},
      {"neither", filtering(std::nullopt, std::nullopt), Behaviour::AddressAndPortDependent, ""},
      // A server that ignores CHANGE-REQUEST answers from the primary: never independent.
      {"change answered from the primary", filtering(answer(kPrimary, 1), answer(kPrimary, 1)),
       Behaviour::Unknown, "ignores CHANGE-REQUEST"},
      {"change answered from the other port only",
       filtering(answer(kAlternatePort, 1), std::nullopt), Behaviour::Unknown,
       "ignores CHANGE-REQUEST"},
      {"port change answered from the other address",
       filtering(std::nullopt, answer(kAlternate, 1)), Behaviour::Unknown,
       "ignores CHANGE-REQUEST"},
      {"source rewritten on the way", filtering(answer(kAlternate, 1, kPrimary), std::nullopt),
       Behaviour::Unknown, "RESPONSE-ORIGIN"},
      // Silence proves something only if the other address answers anyone at all.
      {"alternate never answers", filtering(std::nullopt, std::nullopt, false), Behaviour::Unknown,
       "never answered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Judged judged = decideFiltering(c.seen);
    EXPECT_EQ(judged.behaviour, c.want);
    EXPECT_NE(judged.reason.find(c.reasonHas), std::string::npos) << judged.reason;
  }

  FilteringObservations noAlternate = filtering(std::nullopt, std::nullopt);
  noAlternate.alternate = std::nullopt;
  EXPECT_EQ(decideFiltering(noAlternate).behaviour, Behaviour::Unknown);
  FilteringObservations primarySilent = filtering(answer(kAlternate, 1), std::nullopt);
  primarySilent.binding = std::nullopt;
  EXPECT_EQ(decideFiltering(primarySilent).behaviour, Behaviour::Unknown);
}

TEST(ReportDecision, NatAndPortPreservationCompareTheMappingWithTheSocket) {
  MappingObservations m = mapping(answer(kPrimary, kLocal.port), std::nullopt, std::nullopt);
  EXPECT_EQ(decideNat(m).value, std::optional<bool>(true));  // another address
  EXPECT_EQ(decidePortPreservation(m).value, std::optional<bool>(true));
  m.toPrimary->mapped = kLocal;
  EXPECT_EQ(decideNat(m).value, std::optional<bool>(false));
  m.toPrimary->mapped.port = 40001;
  EXPECT_EQ(decideNat(m).value, std::optional<bool>(true));  // same address, another port
  EXPECT_EQ(decidePortPreservation(m).value, std::optional<bool>(false));
  m.toPrimary = std::nullopt;
  EXPECT_FALSE(decideNat(m).value);
  EXPECT_FALSE(decideNat(m).reason.empty());
  EXPECT_FALSE(decidePortPreservation(m).value);
}

TEST(ReportDecision, HairpinningNeedsBothMappingsToSayNo) {
  HairpinObservations h;
  EXPECT_FALSE(decideHairpinning(h).value);
  EXPECT_FALSE(decideHairpinning(h).reason.empty());
  h.firstMapped = kAlternate;
  h.secondMapped = kPrimary;
  EXPECT_EQ(decideHairpinning(h).value, std::optional<bool>(false));
  h.arrived = true;
  EXPECT_EQ(decideHairpinning(h).value, std::optional<bool>(true));
}

TEST(ReportDecision, PortPredictableWhenTheStepHolds) {
  struct Case {
    Behaviour mapping;
    std::vector<std::uint16_t> ports;
    std::optional<bool> want;
  };
  const Case cases[] = {
      {Behaviour::EndpointIndependent, {}, true},
      {Behaviour::AddressAndPortDependent, {1000, 1001, 1002, 1003}, true},
      {Behaviour::AddressDependent, {1000, 998, 996}, true},
      {Behaviour::AddressAndPortDependent, {1000, 1001, 1003}, false},
      {Behaviour::AddressAndPortDependent, {51234, 20111, 60002, 1200}, false},
      {Behaviour::AddressAndPortDependent, {1000, 1001}, std::nullopt},
      {Behaviour::Unknown, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.ports));
    const JudgedFlag judged = decidePortPredictable(c.mapping, c.ports);
    EXPECT_EQ(judged.value, c.want);
    EXPECT_EQ(judged.reason.empty(), c.want.has_value());
  }
}

TEST(ReportDecision, VerdictIsWhatTheBehavioursAmountTo) {
  using B = Behaviour;
  const MappingObservations answered = mapping(answer(kPrimary, 1), std::nullopt, std::nullopt);
  MappingObservations secondDiffers = answered;
  secondDiffers.toSecondServer = answer(kPrimary, 2);
  const JudgedFlag nat{true, {}};
  struct Case {
    JudgedFlag nat;
    B mapping, filtering;
    const MappingObservations* seen;
    RunOutcome want;
  };
  const Case cases[] = {
      {{false, {}},
       B::EndpointIndependent,
       B::AddressAndPortDependent,
       &answered,
       RunOutcome::OpenInternet},
      {nat, B::EndpointIndependent, B::EndpointIndependent, &answered, RunOutcome::FullCone},
      {nat, B::EndpointIndependent, B::AddressDependent, &answered, RunOutcome::RestrictedCone},
      {nat, B::EndpointIndependent, B::AddressAndPortDependent, &answered,
       RunOutcome::PortRestrictedCone},
      {nat, B::EndpointIndependent, B::Unknown, &answered, RunOutcome::PortRestrictedCone},
      {nat, B::AddressDependent, B::EndpointIndependent, &answered, RunOutcome::Symmetric},
      {nat, B::AddressAndPortDependent, B::AddressAndPortDependent, &answered,
       RunOutcome::Symmetric},
      {nat, B::Unknown, B::Unknown, &secondDiffers, RunOutcome::Symmetric},
      {nat, B::Unknown, B::EndpointIndependent, &answered, RunOutcome::FullCone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(verdictFor(c.nat, c.mapping, c.filtering, *c.seen), c.want)
        << behaviourName(c.mapping) << " / " << behaviourName(c.filtering);
  }
  const MappingObservations silent = mapping(std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(verdictFor({}, B::Unknown, B::Unknown, silent), RunOutcome::UdpBlocked);
}

TEST(ReportDecision, GradesFollowTheVerdict) {
  EXPECT_STREQ(natNumberName(RunOutcome::FullCone), "NAT 1");
  EXPECT_STREQ(natNumberName(RunOutcome::Symmetric), "NAT 4");
  EXPECT_EQ(natNumberName(RunOutcome::OpenInternet), nullptr);
  EXPECT_STREQ(consoleGradeName(RunOutcome::FullCone, Behaviour::EndpointIndependent), "open");
  EXPECT_STREQ(consoleGradeName(RunOutcome::OpenInternet, Behaviour::AddressAndPortDependent),
               "moderate");
  EXPECT_STREQ(consoleGradeName(RunOutcome::RestrictedCone, Behaviour::AddressDependent),
               "moderate");
  EXPECT_STREQ(consoleGradeName(RunOutcome::Symmetric, Behaviour::Unknown), "strict");
  EXPECT_EQ(consoleGradeName(RunOutcome::UdpBlocked, Behaviour::Unknown), nullptr);
}

// The eleventh new transaction to one server in a second waits; another server does not.
TEST(ReportPacing, TenNewTransactionsASecondPerServer) {
  Pacer pacer;
  const Deadline first = pacer.next("a");
  for (int i = 1; i < kNewTransactionsPerSecond; ++i)
    EXPECT_LT(pacer.next("a"), first + std::chrono::milliseconds(500));
  EXPECT_GE(pacer.next("a"), first + std::chrono::seconds(1));
  EXPECT_LT(pacer.next("b"), first + std::chrono::milliseconds(500));
}

}  // namespace
}  // namespace zelvo
