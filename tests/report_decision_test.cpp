// The report's conclusions from tables of recorded observations: no sockets.
#include <gtest/gtest.h>

#include "detect/engine/transaction_engine.h"
#include "detect/report/decision.h"
#include "tests/stun_bytes.h"
#include "tests/wording_helpers.h"

namespace zelvo {
namespace {

using test::endpointOf;
using test::english;

const Endpoint kPrimary = endpointOf({198, 51, 100, 10}, 3478);           // A1:P1
const Endpoint kAlternate = endpointOf({198, 51, 100, 11}, 3479);         // A2:P2
const Endpoint kAlternateAddress = endpointOf({198, 51, 100, 11}, 3478);  // A2:P1
const Endpoint kAlternatePort = endpointOf({198, 51, 100, 10}, 3479);     // A1:P2
const Endpoint kLocal = endpointOf({10, 0, 0, 2}, 40000);

Answer answer(const Endpoint& from, std::uint16_t mappedPort,
              std::optional<Endpoint> origin = std::nullopt) {
  return Answer{from, origin, endpointOf({203, 0, 113, 2}, mappedPort)};
}

const Endpoint kSecond = endpointOf({192, 0, 2, 20}, 3478);

Answer mappedAs(const Endpoint& from, const Endpoint& mapped) {
  return Answer{from, std::nullopt, mapped};
}

// What the mapping socket saw, by destination; silent where not given.
struct Views {
  Seen a1p1 = std::nullopt, a2p1 = std::nullopt, a2p2 = std::nullopt, a1p2 = std::nullopt,
       second = std::nullopt;
  std::optional<Endpoint> alternate = kAlternate;
  std::optional<Endpoint> secondAt = std::nullopt;
};

MappingObservations mapping(const Views& v) {
  MappingObservations m;
  m.primary = kPrimary;
  m.alternate = v.alternate;
  m.local = kLocal;
  m.toPrimary = v.a1p1;
  m.toAlternateAddress = v.a2p1;
  m.toAlternateBoth = v.a2p2;
  m.toAlternatePort = v.a1p2;
  m.toSecondServer = v.second;
  m.second = v.secondAt;
  return m;
}

MappingObservations mapping(Seen primary, Seen alternateAddress, Seen alternateBoth,
                            std::optional<Endpoint> alternate = kAlternate) {
  return mapping(Views{
      .a1p1 = primary, .a2p1 = alternateAddress, .a2p2 = alternateBoth, .alternate = alternate});
}

TEST(ReportDecision, MappingFromWhatEachDestinationSaw) {
  struct Case {
    const char* what;
    MappingObservations seen;
    Behaviour want;
    const char* reasonHas;
  };
  const Endpoint kIpOnly = kAlternateAddress;  // a server whose other address differs in IP only
  const Endpoint kPortOnly = kAlternatePort;   // ... in port only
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
       "whether on the address alone cannot be told"},
      // The other port of the primary's own address answered alike: the port does not matter.
      {"dependent, A2:P2 silent, A1:P2 alike",
       mapping(Views{.a1p1 = answer(kPrimary, 1),
                     .a2p1 = answer(kAlternateAddress, 2),
                     .a1p2 = answer(kAlternatePort, 1)}),
       Behaviour::AddressDependent, ""},
      // A NAT with several public addresses: the same port from another one is another mapping.
      {"another public IP, same port",
       mapping(Views{.a1p1 = answer(kPrimary, 1),
                     .a2p1 = mappedAs(kAlternateAddress, endpointOf({203, 0, 113, 3}, 1)),
                     .a2p2 = mappedAs(kAlternate, endpointOf({203, 0, 113, 3}, 1))}),
       Behaviour::AddressDependent, ""},
      // Toward another port of the same address another mapping: the port matters, whatever
      // the other address said.
      {"A1:P2 differs though A2:P1 agrees",
       mapping(Views{.a1p1 = answer(kPrimary, 1),
                     .a2p1 = answer(kAlternateAddress, 1),
                     .a2p2 = answer(kAlternate, 1),
                     .a1p2 = answer(kAlternatePort, 2)}),
       Behaviour::AddressAndPortDependent, ""},
      {"other address silent, A2:P2 alike",
       mapping(Views{.a1p1 = answer(kPrimary, 1), .a2p2 = answer(kAlternate, 1)}),
       Behaviour::EndpointIndependent, ""},
      {"other address silent, A2:P2 differs",
       mapping(Views{.a1p1 = answer(kPrimary, 1), .a2p2 = answer(kAlternate, 2)}),
       Behaviour::Unknown, "A2:P2 (198.51.100.11:3479) saw 203.0.113.2:2"},
      {"alternate address silent", mapping(answer(kPrimary, 1), std::nullopt, std::nullopt),
       Behaviour::Unknown, "did not answer"},
      {"no alternate named", mapping(answer(kPrimary, 1), std::nullopt, std::nullopt, std::nullopt),
       Behaviour::Unknown, "names no other address"},
      {"alternate is the primary itself",
       mapping(answer(kPrimary, 1), std::nullopt, std::nullopt, kPrimary), Behaviour::Unknown,
       "names its own address"},
      // One IP, two ports (item 3): another mapping toward the other port is proof enough.
      {"one IP: the other port saw another mapping",
       mapping(Views{
           .a1p1 = answer(kPrimary, 1), .a1p2 = answer(kAlternatePort, 2), .alternate = kPortOnly}),
       Behaviour::AddressAndPortDependent, ""},
      {"one IP: the other port saw the same",
       mapping(Views{
           .a1p1 = answer(kPrimary, 1), .a1p2 = answer(kAlternatePort, 1), .alternate = kPortOnly}),
       Behaviour::Unknown, "shows only that the destination port does not matter"},
      {"one IP: the other port silent",
       mapping(Views{.a1p1 = answer(kPrimary, 1), .alternate = kPortOnly}), Behaviour::Unknown,
       "did not answer"},
      // Two IPs, one port: independence shows; dependence of an unknown kind.
      {"one port: the other address saw the same",
       mapping(Views{.a1p1 = answer(kPrimary, 1),
                     .a2p1 = answer(kAlternateAddress, 1),
                     .alternate = kIpOnly}),
       Behaviour::EndpointIndependent, ""},
      {"one port: the other address saw another",
       mapping(Views{.a1p1 = answer(kPrimary, 1),
                     .a2p1 = answer(kAlternateAddress, 2),
                     .alternate = kIpOnly}),
       Behaviour::Unknown, "has the same port"},
      // The second server is another destination like any other.
      {"second server disagrees with an agreeing A2:P1",
       mapping(Views{.a1p1 = answer(kPrimary, 1),
                     .a2p1 = answer(kAlternateAddress, 1),
                     .second = mappedAs(kSecond, endpointOf({203, 0, 113, 9}, 1)),
                     .secondAt = kSecond}),
       Behaviour::Unknown, "the second server (192.0.2.20:3478) saw 203.0.113.9:1"},
      {"no other address, the second server agrees",
       mapping(Views{.a1p1 = answer(kPrimary, 1),
                     .second = answer(kSecond, 1),
                     .alternate = std::nullopt,
                     .secondAt = kSecond}),
       Behaviour::EndpointIndependent, ""},
      {"no other address, a second server on the primary's IP agrees",
       mapping(Views{.a1p1 = answer(kPrimary, 1),
                     .second = answer(kAlternatePort, 1),
                     .alternate = std::nullopt,
                     .secondAt = kAlternatePort}),
       Behaviour::Unknown, "has the primary's IP address"},
      {"no other address, the second server silent",
       mapping(Views{.a1p1 = answer(kPrimary, 1), .alternate = std::nullopt, .secondAt = kSecond}),
       Behaviour::Unknown, "the second server 192.0.2.20:3478 did not answer"},
      {"primary silent", mapping(std::nullopt, std::nullopt, std::nullopt), Behaviour::Unknown,
       "no answer from the primary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Judged judged = decideMapping(c.seen);
    EXPECT_EQ(judged.behaviour, c.want);
    EXPECT_NE(english(judged.reason).find(c.reasonHas), std::string::npos)
        << english(judged.reason);
    EXPECT_FALSE(test::hasCjk(english(judged.reason))) << english(judged.reason);
    EXPECT_EQ(test::hasCjk(test::chinese(judged.reason)), judged.reason.has_value());
    EXPECT_EQ(english(judged.reason).empty(), c.want != Behaviour::Unknown);
  }
}

FilteringObservations filtering(Seen changeBoth, Seen changePort, bool alternateAnswers = true,
                                bool alternatePortAnswers = true) {
  FilteringObservations f;
  f.primary = kPrimary;
  f.alternate = kAlternate;
  f.binding = answer(kPrimary, 1);
  f.changeBoth = changeBoth;
  f.changePort = changePort;
  f.alternateAddressAnswers = alternateAnswers;
  f.alternatePortAnswers = alternateAnswers && alternatePortAnswers;
  return f;
}

FilteringObservations refused(std::optional<Refusal> both, std::optional<Refusal> port,
                              Seen changePort = std::nullopt) {
  FilteringObservations f = filtering(std::nullopt, changePort);
  f.changeBothRefused = both;
  f.changePortRefused = port;
  return f;
}

// What the same change requests from the mapping socket, where the NAT lets their answers in,
// came to; no value: not asked there, or not let in.
FilteringObservations controlled(Seen changeBoth, Seen changePort, std::optional<bool> bothControl,
                                 std::optional<bool> portControl) {
  FilteringObservations f = filtering(changeBoth, changePort);
  f.changeBothAnsweredWhereOpen = bothControl;
  f.changePortAnsweredWhereOpen = portControl;
  return f;
}

FilteringObservations otherAddress(std::optional<Endpoint> alternate) {
  FilteringObservations f = filtering(std::nullopt, std::nullopt);
  f.alternate = alternate;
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
      {"origin at the right IP, another port",
       filtering(answer(kAlternate, 1, Endpoint{kAlternate.address, 3480}), std::nullopt),
       Behaviour::Unknown, "RESPONSE-ORIGIN"},
      // Silence proves something only if the other address answers anyone at all.
      {"alternate never answers", filtering(std::nullopt, std::nullopt, false), Behaviour::Unknown,
       "never answered"},
      {"the other port alone is dead", filtering(std::nullopt, std::nullopt, true, false),
       Behaviour::Unknown, "other port 198.51.100.10:3479 never answered"},
      // The other address answers plain requests but the server drops every change request: the
      // mapping socket, which the NAT lets those answers in on, heard nothing either.
      {"change requests ignored everywhere", controlled(std::nullopt, std::nullopt, false, false),
       Behaviour::Unknown, "ignores change requests: change-IP-and-port went unanswered"},
      {"change-port ignored, change-IP-and-port answered on the mapping socket",
       controlled(std::nullopt, std::nullopt, true, false), Behaviour::Unknown,
       "ignores change requests: change-port went unanswered"},
      {"both controls answered: the silence is the NAT's",
       controlled(std::nullopt, std::nullopt, true, true), Behaviour::AddressAndPortDependent, ""},
      {"controls answered, the port change too",
       controlled(std::nullopt, answer(kAlternatePort, 1), true, true), Behaviour::AddressDependent,
       ""},
      {"an answered change outweighs a silent control",
       controlled(answer(kAlternate, 1), std::nullopt, false, false),
       Behaviour::EndpointIndependent, ""},
      {"controls not let in count for nothing",
       controlled(std::nullopt, std::nullopt, std::nullopt, std::nullopt),
       Behaviour::AddressAndPortDependent, ""},
      // A refusal came back through the NAT: the server said no, the NAT let it in (item 6).
      {"change-IP-and-port refused", refused(Refusal{kPrimary, 420}, std::nullopt),
       Behaviour::Unknown, "refused the change-IP-and-port request (error response 420 from "},
      {"both refused, no code", refused(Refusal{kPrimary, 0}, Refusal{kPrimary, 0}),
       Behaviour::Unknown, "(error response from 198.51.100.10:3478)"},
      {"change-port refused", refused(std::nullopt, Refusal{kPrimary, 420}), Behaviour::Unknown,
       "refused the change-port request"},
      {"change-IP-and-port refused, the port change answered",
       refused(Refusal{kPrimary, 420}, std::nullopt, answer(kAlternatePort, 1)), Behaviour::Unknown,
       "refused the change-IP-and-port"},
      // Servers whose other address cannot serve both tests.
      {"no other address", otherAddress(std::nullopt), Behaviour::Unknown,
       "names no other address"},
      {"other address differs in port only", otherAddress(kAlternatePort), Behaviour::Unknown,
       "has the same IP address"},
      {"other address differs in IP only", otherAddress(kAlternateAddress), Behaviour::Unknown,
       "has the same port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Judged judged = decideFiltering(c.seen);
    EXPECT_EQ(judged.behaviour, c.want);
    EXPECT_NE(english(judged.reason).find(c.reasonHas), std::string::npos)
        << english(judged.reason);
    EXPECT_FALSE(test::hasCjk(english(judged.reason))) << english(judged.reason);
    EXPECT_EQ(test::hasCjk(test::chinese(judged.reason)), judged.reason.has_value());
  }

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
  MappingObservations noLocal = m;
  noLocal.local = std::nullopt;
  EXPECT_FALSE(decideNat(noLocal).value);
  EXPECT_NE(english(decideNat(noLocal).reason).find("own address"), std::string::npos);
  EXPECT_FALSE(decidePortPreservation(noLocal).value);
  m.toPrimary = std::nullopt;
  EXPECT_FALSE(decideNat(m).value);
  EXPECT_FALSE(english(decideNat(m).reason).empty());
  EXPECT_FALSE(decidePortPreservation(m).value);
}

TEST(ReportDecision, HairpinSilenceCountsOnlyWhereTheFilterWouldLetTheProbeIn) {
  using B = Behaviour;
  HairpinObservations both;
  both.firstMapped = kAlternate;
  both.secondMapped = kPrimary;
  HairpinObservations arrived = both;
  arrived.arrived = true;
  HairpinObservations firstLost = both, secondLost = both, notSent = both;
  firstLost.firstMapped.reset();
  secondLost.secondMapped.reset();
  notSent.notSent = "not sent: more than 10 new transactions a second";
  struct Case {
    const char* what;
    const HairpinObservations* seen;
    B mapping, filtering;
    std::optional<bool> want;
    const char* reasonHas;
  };
  const Case cases[] = {
      {"arrived", &arrived, B::AddressAndPortDependent, B::AddressAndPortDependent, true, ""},
      // The other probe comes from the very mapping this socket sent to.
      {"independent mapping", &both, B::EndpointIndependent, B::AddressAndPortDependent, false, ""},
      {"open filter", &both, B::AddressAndPortDependent, B::EndpointIndependent, false, ""},
      {"address filter: the NAT's own address was sent to", &both, B::AddressAndPortDependent,
       B::AddressDependent, false, ""},
      {"port filter, dependent mapping", &both, B::AddressAndPortDependent,
       B::AddressAndPortDependent, std::nullopt, "may drop"},
      {"nothing known", &both, B::Unknown, B::Unknown, std::nullopt, "may drop"},
      {"first binding lost", &firstLost, B::EndpointIndependent, B::EndpointIndependent,
       std::nullopt, "did not answer the first socket"},
      {"second binding lost", &secondLost, B::EndpointIndependent, B::EndpointIndependent,
       std::nullopt, "did not answer the second socket"},
      {"probes not sent", &notSent, B::EndpointIndependent, B::EndpointIndependent, std::nullopt,
       "did not leave (not sent: more than 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const JudgedFlag judged = decideHairpinning(*c.seen, c.mapping, c.filtering);
    EXPECT_EQ(judged.value, c.want);
    EXPECT_NE(english(judged.reason).find(c.reasonHas), std::string::npos)
        << english(judged.reason);
    EXPECT_FALSE(test::hasCjk(english(judged.reason))) << english(judged.reason);
    EXPECT_EQ(test::hasCjk(test::chinese(judged.reason)), judged.reason.has_value());
    EXPECT_EQ(english(judged.reason).empty(), c.want.has_value());
  }
}

TEST(ReportDecision, PortPredictableOverNewMappingsOnly) {
  const std::nullopt_t gap = std::nullopt;
  struct Case {
    Behaviour mapping;
    std::vector<std::optional<std::uint16_t>> ports;
    std::optional<bool> want;
    std::size_t samples;
  };
  const Case cases[] = {
      {Behaviour::EndpointIndependent, {}, true, 0},
      {Behaviour::EndpointIndependent, {5000, 5000, 5000}, true, 1},
      {Behaviour::AddressAndPortDependent, {1000, 1001, 1002, 1003}, true, 4},
      {Behaviour::AddressDependent, {1000, 998, 996}, true, 3},
      // Address-dependent: A2:P2 reuses A2:P1's mapping, A1:P2 reuses A1:P1's.
      {Behaviour::AddressDependent, {1000, 1001, 1001, 1000, 1002}, true, 3},
      {Behaviour::AddressAndPortDependent, {1000, 1001, 1003}, false, 3},
      {Behaviour::AddressAndPortDependent, {51234, 20111, 60002, 1200}, false, 4},
      // An unanswered request between two new mappings may have taken a step, or none.
      {Behaviour::AddressAndPortDependent, {1000, 1001, gap, 1003}, true, 3},
      {Behaviour::AddressAndPortDependent, {1000, 1001, gap, 1002}, true, 3},
      {Behaviour::AddressAndPortDependent, {1000, 1001, gap, 1004}, false, 3},
      {Behaviour::AddressAndPortDependent, {gap, 1000, 1001, 1002}, true, 3},
      // No step to start from: every pair has a gap.
      {Behaviour::AddressAndPortDependent, {1000, gap, 1002, gap, 1004}, std::nullopt, 3},
      {Behaviour::AddressAndPortDependent, {1000, 1001}, std::nullopt, 2},
      {Behaviour::AddressAndPortDependent, {1000, 1000, 1001, 1001}, std::nullopt, 2},
      {Behaviour::Unknown, {}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.ports));
    const PortPrediction judged = decidePortPredictable(c.mapping, c.ports);
    EXPECT_EQ(judged.value, c.want);
    EXPECT_EQ(judged.samples, c.samples);
    EXPECT_EQ(english(judged.reason).empty(), c.want.has_value());
    if (!c.want) {
      EXPECT_NE(english(judged.reason).find(std::to_string(c.samples) + " new mapping"),
                std::string::npos);
    }
  }
}

ReportObservations observed(MappingObservations m) {
  ReportObservations seen;
  seen.mapping = std::move(m);
  return seen;
}

TEST(ReportDecision, VerdictIsWhatTheBehavioursAmountTo) {
  using B = Behaviour;
  const ReportObservations answered =
      observed(mapping(answer(kPrimary, 1), std::nullopt, std::nullopt));
  ReportObservations secondDiffers = answered;
  secondDiffers.mapping.toSecondServer = answer(kSecond, 2);
  ReportObservations secondDiffersFromIndependent =
      observed(mapping(answer(kPrimary, 1), answer(kAlternateAddress, 1), std::nullopt));
  secondDiffersFromIndependent.mapping.toSecondServer =
      mappedAs(kSecond, endpointOf({203, 0, 113, 9}, 1));
  // One server, other address on the primary's port: another mapping there, kind untold.
  const ReportObservations ipOnlyDiffers =
      observed(mapping(Views{.a1p1 = answer(kPrimary, 1),
                             .a2p1 = answer(kAlternateAddress, 2),
                             .alternate = kAlternateAddress}));
  const ReportObservations portOnlyDiffers =
      observed(mapping(Views{.a1p1 = answer(kPrimary, 1),
                             .a1p2 = answer(kAlternatePort, 2),
                             .alternate = kAlternatePort}));
  const JudgedFlag nat{true, {}};
  const JudgedFlag natUnknown{std::nullopt, Message(MessageId::NatLocalUnknown)};
  struct Case {
    const char* what;
    JudgedFlag nat;
    B filtering;
    const ReportObservations* seen;
    RunOutcome want;
  };
  const Case cases[] = {
      {"no NAT", {false, {}}, B::AddressAndPortDependent, &answered, RunOutcome::OpenInternet},
      {"open filter", nat, B::EndpointIndependent, &answered, RunOutcome::FullCone},
      {"address filter", nat, B::AddressDependent, &answered, RunOutcome::RestrictedCone},
      {"port filter", nat, B::AddressAndPortDependent, &answered, RunOutcome::PortRestrictedCone},
      {"filter untold", nat, B::Unknown, &answered, RunOutcome::PortRestrictedCone},
      // Whether there is a NAT is unknown: never Open Internet.
      {"NAT unknown", natUnknown, B::EndpointIndependent, &answered, RunOutcome::FullCone},
      {"second server differs, mapping untold", nat, B::Unknown, &secondDiffers,
       RunOutcome::Symmetric},
      {"second server differs from an independent A2:P1", nat, B::EndpointIndependent,
       &secondDiffersFromIndependent, RunOutcome::Symmetric},
      {"one server, A2:P1 differs, kind untold", nat, B::EndpointIndependent, &ipOnlyDiffers,
       RunOutcome::Symmetric},
      {"one IP, A1:P2 differs", nat, B::EndpointIndependent, &portOnlyDiffers,
       RunOutcome::Symmetric},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Judged mappingJudged = decideMapping(c.seen->mapping);
    const Verdict verdict = verdictFor(c.nat, mappingJudged.behaviour, c.filtering, *c.seen);
    EXPECT_EQ(verdict.outcome, c.want) << behaviourName(mappingJudged.behaviour);
    EXPECT_TRUE(english(verdict.reason).empty());
  }
  // The verdict follows a dependent mapping whatever the filtering.
  EXPECT_EQ(verdictFor(nat, B::AddressDependent, B::EndpointIndependent, answered).outcome,
            RunOutcome::Symmetric);
  EXPECT_EQ(
      verdictFor(nat, B::AddressAndPortDependent, B::AddressAndPortDependent, answered).outcome,
      RunOutcome::Symmetric);

  // The primary answered discovery; what the tests then heard. As the classic run, which calls
  // UDP blocked once Test 1 goes unanswered: silence to every request to the primary's own
  // address and port is blocked UDP, whatever else answered once, and the reason names both.
  const ReportObservations silent = observed(mapping(std::nullopt, std::nullopt, std::nullopt));
  struct AfterDiscovery {
    const char* what;
    ReportObservations seen;
    RunOutcome want;
    const char* reasonHas;
  };
  std::vector<AfterDiscovery> afterDiscovery = {
      {"nothing answered", silent, RunOutcome::UdpBlocked, "no server answered any test"},
      {"the other port and the second server answered once", silent, RunOutcome::UdpBlocked,
       "only 198.51.100.10:3479, 192.0.2.20:3478 answered, once"},
      {"the filtering socket's binding answered", silent, RunOutcome::NoServerReachable,
       "UDP is not blocked"},
      {"the hairpin socket's mapping answered", silent, RunOutcome::NoServerReachable,
       "UDP is not blocked"},
  };
  afterDiscovery[1].seen.mapping.toAlternatePort = answer(kAlternatePort, 1);
  afterDiscovery[1].seen.mapping.toSecondServer = answer(kSecond, 1);
  afterDiscovery[2].seen.filtering.binding = answer(kPrimary, 1);
  afterDiscovery[3].seen.hairpin.secondMapped = kAlternate;
  for (const AfterDiscovery& c : afterDiscovery) {
    SCOPED_TRACE(c.what);
    const Verdict verdict = verdictFor({}, B::Unknown, B::Unknown, c.seen);
    EXPECT_EQ(verdict.outcome, c.want);
    EXPECT_NE(english(verdict.reason).find(c.reasonHas), std::string::npos)
        << english(verdict.reason);
    EXPECT_NE(english(verdict.reason).find(kPrimary.text()), std::string::npos);
  }
}

// A host with no NAT: its filtering tells an open one from one behind a stateful firewall; behind a
// NAT the member says nothing, since the NAT's filter is the verdict's own.
TEST(ReportDecision, FirewallInFrontOfAnOpenHost) {
  using B = Behaviour;
  const struct {
    RunOutcome outcome;
    B filtering;
    const char* want;
  } cases[] = {
      {RunOutcome::OpenInternet, B::EndpointIndependent, "none"},
      {RunOutcome::OpenInternet, B::AddressDependent, "stateful"},
      {RunOutcome::OpenInternet, B::AddressAndPortDependent, "stateful"},
      {RunOutcome::OpenInternet, B::Unknown, nullptr},
      {RunOutcome::PortRestrictedCone, B::AddressAndPortDependent, nullptr},
      {RunOutcome::FullCone, B::EndpointIndependent, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(behaviourName(c.filtering));
    const char* got = firewallName(c.outcome, c.filtering);
    EXPECT_EQ(got ? std::string(got) : "(null)", c.want ? std::string(c.want) : "(null)");
  }
}

// A cone verdict whose filtering was not measured is a lower bound, and says so.
TEST(ReportDecision, UntoldBehaviourBoundsTheVerdict) {
  using B = Behaviour;
  EXPECT_EQ(verdictBound(RunOutcome::PortRestrictedCone, B::EndpointIndependent,
                         B::AddressAndPortDependent),
            VerdictBound::Measured);
  EXPECT_EQ(verdictBound(RunOutcome::PortRestrictedCone, B::EndpointIndependent, B::Unknown),
            VerdictBound::AtLeast);
  EXPECT_EQ(verdictBound(RunOutcome::PortRestrictedCone, B::Unknown, B::Unknown),
            VerdictBound::AtLeastUnlessSymmetric);
  EXPECT_EQ(verdictBound(RunOutcome::OpenInternet, B::EndpointIndependent, B::Unknown),
            VerdictBound::AtLeast);
  EXPECT_EQ(verdictBound(RunOutcome::Symmetric, B::Unknown, B::Unknown), VerdictBound::Measured);
  EXPECT_EQ(verdictBound(RunOutcome::FullCone, B::Unknown, B::EndpointIndependent),
            VerdictBound::Measured);
}

// Every verdict's NAT number, console grade and advice, against fixed text.
TEST(ReportDecision, NamesGradesAndAdviceOfEveryVerdict) {
  using B = Behaviour;
  const char* const kUpnpOrForward =
      "可在路由器中开启 UPnP 或为游戏/软件设置端口转发 (Port Forwarding)，以获得更开放的 NAT。";
  struct Case {
    RunOutcome outcome;
    B filtering;
    const char* verdict;
    const char* nat;
    const char* grade;
    std::string advice;
  };
  const Case cases[] = {
      {RunOutcome::OpenInternet, B::EndpointIndependent, "open-internet", nullptr, "open",
       "无需处理: 本机直接位于公网，任何人都能连接你。"},
      {RunOutcome::OpenInternet, B::AddressAndPortDependent, "open-internet", nullptr, "moderate",
       "本机位于公网但有状态防火墙: 如需被动连入，请在防火墙中放行所用的 UDP 端口。"},
      {RunOutcome::OpenInternet, B::Unknown, "open-internet", nullptr, "moderate",
       "本机直接位于公网, 但未能测定是否有状态防火墙: 如需被动连入, 请确认防火墙放行所用的 UDP "
       "端口。"},
      {RunOutcome::FullCone, B::EndpointIndependent, "full-cone", "NAT 1", "open",
       "无需处理: 这是对 P2P 最友好的 NAT。"},
      {RunOutcome::RestrictedCone, B::AddressDependent, "restricted-cone", "NAT 2", "moderate",
       kUpnpOrForward},
      {RunOutcome::PortRestrictedCone, B::AddressAndPortDependent, "port-restricted-cone", "NAT 3",
       "moderate", kUpnpOrForward},
      {RunOutcome::Symmetric, B::Unknown, "symmetric", "NAT 4", "strict",
       "P2P 常需中继。请在路由器中开启 UPnP、设置端口转发或 DMZ；若运营商使用 CGNAT，可向其申请"
       "公网 IP。"},
      {RunOutcome::UdpBlocked, B::Unknown, "udp-blocked", nullptr, nullptr,
       "请检查防火墙或路由器是否拦截了 UDP。"},
      {RunOutcome::NoServerReachable, B::Unknown, "no-server", nullptr, nullptr,
       "请检查网络连接，或用 --server 指定可用的 STUN 服务器。"},
      {RunOutcome::LocalAddressFailed, B::Unknown, "socket-failed", nullptr, nullptr,
       "请检查本机是否允许程序打开 UDP 端口。"},
      {RunOutcome::SocketFailed, B::Unknown, "socket-failed", nullptr, nullptr,
       "请检查本机是否允许程序打开 UDP 端口。"},
  };
  const auto text = [](const char* s) { return s != nullptr ? std::string(s) : "(null)"; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verdict);
    EXPECT_EQ(text(verdictName(c.outcome)), text(c.verdict));
    EXPECT_EQ(text(natNumberName(c.outcome)), text(c.nat));
    EXPECT_EQ(text(consoleGradeName(c.outcome, c.filtering)), text(c.grade));
    EXPECT_EQ(test::chinese(adviceFor(c.outcome, std::nullopt, c.filtering)), c.advice);
    const std::string english = test::english(adviceFor(c.outcome, false, c.filtering));
    EXPECT_FALSE(english.empty());
    EXPECT_FALSE(test::hasCjk(english)) << english;
  }
  // Hairpinning that fails adds a line for NATs only.
  const std::string noHairpin =
      "局域网内的设备之间请直接用内网地址互联 (路由器不支持回环 Hairpinning)。";
  EXPECT_EQ(test::chinese(adviceFor(RunOutcome::FullCone, false, B::EndpointIndependent)),
            "无需处理: 这是对 P2P 最友好的 NAT。" + noHairpin);
  EXPECT_EQ(test::chinese(adviceFor(RunOutcome::FullCone, true, B::EndpointIndependent)),
            "无需处理: 这是对 P2P 最友好的 NAT。");
  EXPECT_EQ(test::chinese(adviceFor(RunOutcome::OpenInternet, false, B::EndpointIndependent)),
            "无需处理: 本机直接位于公网，任何人都能连接你。");
}

// mapping_works null always says why: not asked for, nothing to ask, or what stopped it.
TEST(ReportDecision, AnUntoldMappingTestSaysWhy) {
  const Message refused(MessageId::UpnpAddRefused, {"718", "ConflictInMappingEntry"});
  struct Case {
    const char* what;
    bool found;
    std::optional<bool> works;
    bool tried;
    std::optional<MessageId> reason;
  };
  const Case cases[] = {
      {"worked", true, true, true, std::nullopt},
      {"failed", true, false, true, std::nullopt},
      {"not asked", true, std::nullopt, false, MessageId::ReasonMappingTestNotAsked},
      {"not asked, no IGD", false, std::nullopt, false, MessageId::ReasonMappingTestNotAsked},
      {"asked, no IGD", false, std::nullopt, true, MessageId::ReasonMappingTestNoIgd},
      {"asked, stopped", true, std::nullopt, true, MessageId::ReasonMappingTestStopped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Message> why = mappingTestUntold(c.found, c.works, c.tried, refused);
    EXPECT_EQ(why.has_value(), c.reason.has_value());
    if (why && c.reason) {
      EXPECT_EQ(why->id(), *c.reason);
    }
  }
}

// What the router part found changes the advice: never "enable UPnP" where it is on, never
// "forward ports" behind the provider's NAT, never "apps open ports" where the test failed or
// where the router that offers UPnP is not the outermost NAT.
TEST(ReportDecision, AdviceFollowsWhatTheRouterPartFound) {
  const std::string cgnat =
      "你在运营商级 NAT (CGNAT) 之后, 路由器上的端口转发和 UPnP 都无济于事: 可向运营商申请公网 "
      "IP。";
  const std::string upnpOn =
      "路由器已开启 UPnP: 支持 UPnP 的游戏/软件可自行打开端口; 其余的可在路由器中设置端口转发 "
      "(Port Forwarding)。";
  const std::string doubleNat =
      "路由器之外还有一层 NAT (double NAT), 路由器上的 UPnP 和端口转发只能打开内层: 请把前一级"
      "路由器 (如光猫) 设为桥接模式 (bridge mode), 或在两级路由器上都设置端口转发。";
  const std::string noGateway =
      "本网络上没有找到路由器 (网关), 本机这边没有可设置之处: 请让网络的管理者 (或运营商) 转发"
      "端口, 或改用 IPv6 或中继。";
  const std::string upnpFails =
      "路由器已开启 UPnP, 但端口映射测试失败: 请检查路由器的 UPnP 设置, 或为游戏/软件设置端口"
      "转发 (Port Forwarding)。";
  struct Case {
    const char* what;
    RouterFacts router;
    std::string cone, symmetric;
  };
  const Case cases[] = {
      {"CGNAT", {true, true, true, true}, cgnat, "P2P 常需中继。" + cgnat},
      {"UPnP works", {true, true, false, false}, upnpOn, "P2P 常需中继。" + upnpOn},
      {"UPnP on, not tested",
       {true, std::nullopt, false, false},
       upnpOn,
       "P2P 常需中继。" + upnpOn},
      {"UPnP on, test failed",
       {true, false, false, false},
       upnpFails,
       "P2P 常需中继。" + upnpFails},
      {"UPnP works behind a second NAT",
       {true, true, false, true},
       doubleNat,
       "P2P 常需中继。" + doubleNat},
      {"a second NAT, no UPnP",
       {false, std::nullopt, false, true},
       doubleNat,
       "P2P 常需中继。" + doubleNat},
      // An IPv6-only host behind NAT64, or a network without a default route: no router to set.
      {"no gateway found",
       {false, std::nullopt, false, false, true},
       noGateway,
       "P2P 常需中继。" + noGateway},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (RunOutcome cone : {RunOutcome::RestrictedCone, RunOutcome::PortRestrictedCone}) {
      EXPECT_EQ(test::chinese(adviceFor(cone, std::nullopt, Behaviour::AddressDependent, c.router)),
                c.cone);
    }
    const std::string symmetric =
        test::chinese(adviceFor(RunOutcome::Symmetric, std::nullopt, Behaviour::Unknown, c.router));
    EXPECT_EQ(symmetric, c.symmetric);
    for (const std::string& advice : {c.cone, c.symmetric}) {
      EXPECT_EQ(advice.find("中开启 UPnP"), std::string::npos);  // "enable UPnP in the router"
      if (c.router.cgnat || c.router.noGateway) {
        EXPECT_EQ(advice.find("设置端口转发"), std::string::npos);
      }
      if (c.router.upnpMappingWorks == false || c.router.doubleNat) {
        EXPECT_EQ(advice.find("自行打开端口"), std::string::npos);
      }
    }
  }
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

// The router part stops waiting only where nothing it could open is needed: UDP open both ways,
// and TCP not seen to change its mapping per destination (a full cone for UDP only).
TEST(ReportDecision, WhenTheRouterStillMatters) {
  constexpr Behaviour kIndependent = Behaviour::EndpointIndependent;
  struct Case {
    const char* name;
    Behaviour mapping;
    Behaviour filtering;
    bool tcpChangesPerDestination;
    bool matters;
  } cases[] = {
      {"full cone, TCP alike or untold", kIndependent, kIndependent, false, false},
      {"a full cone for UDP only", kIndependent, kIndependent, true, true},
      {"filtering by address", kIndependent, Behaviour::AddressDependent, false, true},
      {"filtering untold", kIndependent, Behaviour::Unknown, false, true},
      {"symmetric", Behaviour::AddressAndPortDependent, kIndependent, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(routerStillMatters(c.mapping, c.filtering, c.tcpChangesPerDestination), c.matters)
        << c.name;
  }
}

}  // namespace
}  // namespace zelvo
