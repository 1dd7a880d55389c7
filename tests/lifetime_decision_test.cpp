// The lifetime's conclusions from tables of recorded checks, and the attributes that ask a server
// to answer elsewhere: no sockets.
#include <gtest/gtest.h>

#include <functional>

#include "detect/lifetime/lifetime_decision.h"
#include "detect/servers/redirect_check.h"
#include "detect/stun/response_target.h"
#include "tests/stun_bytes.h"
#include "tests/wording_helpers.h"

namespace zelvo {
namespace {

using test::endpointOf;
using test::english;

std::vector<LifetimeCheck> checks(std::initializer_list<std::pair<double, bool>> list) {
  std::vector<LifetimeCheck> out;
  for (const auto& [idle, open] : list)
    out.push_back({idle, open});
  return out;
}

LifetimeBracket between(double low, double high) {
  LifetimeBracket b;
  b.low = low;
  b.high = high;
  return b;
}

LifetimeBracket atLeast(double low) {
  LifetimeBracket b;
  b.low = low;
  return b;
}

TEST(LifetimeBracket, FromTheChecks) {
  struct Case {
    const char* what;
    std::vector<LifetimeCheck> checks;
    std::optional<double> low, high, contradicted;
  };
  const Case cases[] = {
      {"nothing checked", {}, std::nullopt, std::nullopt, std::nullopt},
      {"open then closed", checks({{5, true}, {10, false}}), 5, 10, std::nullopt},
      {"in any order", checks({{10, false}, {15, false}, {5, true}}), 5, 10, std::nullopt},
      {"never closed", checks({{5, true}, {10, true}}), 10, std::nullopt, std::nullopt},
      {"closed at once", checks({{5, false}, {10, false}}), 0, 5, std::nullopt},
      {"narrowed by a second round", checks({{5, true}, {10, false}, {7, true}, {9, false}}), 7, 9,
       std::nullopt},
      // A flushed table (a router restart) closes mappings early: the shorter figure stands, so
      // the lifetime never comes out longer than the truth.
      {"open above a closed one", checks({{5, true}, {7, false}, {10, false}, {20, true}}), 5, 7,
       20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LifetimeBracket b = bracketOf(c.checks);
    EXPECT_EQ(b.low, c.low);
    EXPECT_EQ(b.high, c.high);
    EXPECT_EQ(b.contradicted ? std::optional(b.contradicted->idle) : std::nullopt, c.contradicted);
  }
}

TEST(LifetimeBracket, EstimateAndWhenItIsNarrowEnough) {
  EXPECT_EQ(between(7, 9).estimate(), 8);
  EXPECT_FALSE(atLeast(10).estimate());
  EXPECT_TRUE(between(7, 9).settled(600));
  EXPECT_TRUE(between(117, 129).settled(600));  // 10 % of 117
  EXPECT_FALSE(between(5, 10).settled(600));
  EXPECT_FALSE(between(120, 180).settled(600));
  EXPECT_TRUE(atLeast(600).settled(600));  // never closed within --max
  EXPECT_FALSE(atLeast(300).settled(600));
}

TEST(LifetimeLadder, RungsUpToTheLongestWait) {
  EXPECT_EQ(lifetimeLadder(600),
            (std::vector<double>{5, 10, 15, 20, 30, 45, 60, 90, 120, 180, 300, 600}));
  EXPECT_EQ(lifetimeLadder(100), (std::vector<double>{5, 10, 15, 20, 30, 45, 60, 90, 100}));
  EXPECT_EQ(lifetimeLadder(10), (std::vector<double>{5, 10}));
}

TEST(LifetimeLadder, SecondRoundStepsOfTenPercentOrTwoSeconds) {
  struct Case {
    double low, high;
    std::vector<double> idles;
  };
  const Case cases[] = {
      {0, 5, {2, 4}},
      {5, 10, {7, 9}},
      {10, 15, {12, 14}},
      {20, 30, {22, 24, 26, 28}},
      {120, 180, {132, 144, 156, 168}},
      {300, 600, {330, 360, 390, 420, 450, 480, 510, 540, 570}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + "-" + std::to_string(c.high));
    const std::vector<double> idles = fineIdles(c.low, c.high);
    ASSERT_EQ(idles.size(), c.idles.size());
    for (std::size_t i = 0; i < idles.size(); ++i)
      EXPECT_NEAR(idles[i], c.idles[i], 1e-9);
  }
}

TEST(LifetimeKeepalive, EightyPercentOfTheShorterNeverBelowTenUnlessShort) {
  struct Case {
    LifetimeBracket single, established;
    std::optional<int> keepalive;
  };
  const Case cases[] = {
      {between(28, 30), between(117, 120), 22},          // a 30 s / 120 s NAT
      {between(117, 120), between(28, 30), 22},          // whichever is shorter
      {between(7, 9), between(19, 21), 5},               // shorter than 10 s: 80 % of it
      {between(11, 13), atLeast(600), 8},                // 10 s would leave no margin
      {between(12.5, 14), atLeast(600), 10},             // the floor
      {atLeast(600), atLeast(600), 480},                 // never closed within --max
      {between(0, 5), LifetimeBracket{}, std::nullopt},  // closed before the first rung
      {LifetimeBracket{}, LifetimeBracket{}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(keepaliveFor(c.single, c.established), c.keepalive);
}

TEST(LifetimeRefresh, PlacedInsideTheLifetimeAndPastItsEnd) {
  Message why(MessageId::End);
  const auto plan = planRefreshTest(between(7, 9), &why);
  ASSERT_TRUE(plan);
  // The second check is past the end (9 s) and within the lifetime (7 s) of the first.
  EXPECT_GT(plan->second, 9);
  EXPECT_LT(plan->second - plan->first, 7);
  EXPECT_LT(plan->first, 7);
  EXPECT_TRUE(planRefreshTest(between(28, 30), nullptr));
  EXPECT_FALSE(planRefreshTest(between(5, 10), &why));
  EXPECT_EQ(why.id(), MessageId::RefreshBracketTooWide);
  EXPECT_FALSE(planRefreshTest(atLeast(600), &why));
  EXPECT_EQ(why.id(), MessageId::RefreshNeedsExpiry);
}

LifetimeObservations measured() {
  LifetimeObservations o;
  o.server = "stun.example:3478";
  o.method = ResponseTarget::Port;
  o.max = 600;
  o.single = checks({{5, true}, {7, true}, {9, false}, {10, false}});
  o.established = checks({{20, true}, {22, false}, {30, false}});
  o.refresh = RefreshRecord{true, true};
  o.portBefore = 40000;
  o.portAfter = 40000;
  o.samePortAsked = true;
  return o;
}

TEST(LifetimeDecision, AWholeRun) {
  const LifetimeResult r = decideLifetime(measured());
  EXPECT_TRUE(r.measured);
  EXPECT_FALSE(r.partial);
  EXPECT_EQ(r.single.estimate(), 8);
  EXPECT_EQ(r.established.estimate(), 21);
  EXPECT_EQ(r.inboundRefreshes, true);
  EXPECT_EQ(r.samePortAfterExpiry, true);
  EXPECT_EQ(r.keepalive, 5);
  EXPECT_TRUE(r.reasons.empty()) << english(r.reasons.front());
}

TEST(LifetimeDecision, EveryUnknownHasItsReason) {
  struct Case {
    const char* what;
    std::function<void(LifetimeObservations&)> change;
    MessageId reason;
  };
  const Case cases[] = {
      {"no refresh and no port: interrupted",
       [](LifetimeObservations& o) {
         o.refresh.reset();
         o.portAfter.reset();
         o.interrupted = true;
         o.established = checks({{20, true}});
       },
       MessageId::LifetimeNotSettled},
      {"the refresh test's mapping closed early",
       [](LifetimeObservations& o) {
         o.refresh = RefreshRecord{false, std::nullopt};
       },
       MessageId::RefreshUntold},
      {"the new request went unanswered", [](LifetimeObservations& o) { o.portAfter.reset(); },
       MessageId::SamePortUntold},
      {"never closed",
       [](LifetimeObservations& o) {
         o.established = checks({{600, true}});
       },
       MessageId::LifetimeLongerThanMax},
      {"a flushed table",
       [](LifetimeObservations& o) {
         o.single.push_back({15, true});
       },
       MessageId::LifetimeInconsistent},
      {"the server stopped answering",
       [](LifetimeObservations& o) {
         o.established.clear();
         o.establishedLost = true;
       },
       MessageId::LifetimeNothingChecked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LifetimeObservations o = measured();
    c.change(o);
    const LifetimeResult r = decideLifetime(o);
    EXPECT_EQ(r.partial, o.interrupted);
    bool found = false;
    for (const Message& m : r.reasons)
      found = found || m.id() == c.reason;
    EXPECT_TRUE(found);
  }
}

TEST(LifetimeDecision, NoServerThatAnswersElsewhereStopsWithEachServersReason) {
  LifetimeObservations o;
  o.serverNotes.push_back(
      Message(MessageId::LifetimeServerCannot,
              {"a:3478", Message(MessageId::RedirectRefused, {"RESPONSE-PORT", "420"})}));
  const LifetimeResult r = decideLifetime(o);
  EXPECT_FALSE(r.measured);
  ASSERT_EQ(r.reasons.size(), 2u);
  EXPECT_NE(english(r.reasons[0]).find("420"), std::string::npos);
  EXPECT_EQ(r.reasons[1].id(), MessageId::LifetimeNoServer);
  EXPECT_FALSE(r.keepalive);
}

TEST(ResponseTarget, WireForms) {
  StunRequest port;
  addResponsePort(port, 0xC350);
  const auto p = port.raw().subspan(kStunHeaderSize);
  EXPECT_EQ(std::vector<std::uint8_t>(p.begin(), p.end()),
            (std::vector<std::uint8_t>{0x00, 0x27, 0x00, 0x04, 0xC3, 0x50, 0x00, 0x00}));

  StunRequest v4;
  addResponseAddress(v4, endpointOf({203, 0, 113, 2}, 40000));
  const auto a = v4.raw().subspan(kStunHeaderSize);
  EXPECT_EQ(
      std::vector<std::uint8_t>(a.begin(), a.end()),
      (std::vector<std::uint8_t>{0x00, 0x02, 0x00, 0x08, 0x00, 0x01, 0x9C, 0x40, 203, 0, 113, 2}));

  // An IPv4-mapped address goes as IPv4, as the server sees its peers.
  StunRequest mapped;
  addResponseAddress(mapped, Endpoint{endpointOf({203, 0, 113, 2}, 40000).address.mapped(), 40000});
  EXPECT_EQ(
      std::vector<std::uint8_t>(mapped.raw().begin(), mapped.raw().end())[kStunHeaderSize + 5],
      0x01);

  StunRequest v6;
  std::array<std::uint8_t, 16> bytes{0x20, 0x01, 0x0d, 0xb8};
  bytes[15] = 1;
  addResponseAddress(v6, Endpoint{IpAddress::v6(bytes), 3478});
  const auto b = v6.raw().subspan(kStunHeaderSize);
  ASSERT_EQ(b.size(), 24u);
  EXPECT_EQ(b[3], 20);  // 4 + 16 bytes of value
  EXPECT_EQ(b[5], 0x02);
  EXPECT_EQ(b[23], 1);
}

TEST(RedirectJudgement, OnlyAnAnswerOnTheTargetFromTheServerCounts) {
  const Endpoint server = endpointOf({198, 51, 100, 10}, 3478);
  struct Case {
    const char* what;
    TransactionState state;
    std::optional<bool> verdict;
  };
  TransactionState arrived;
  arrived.arrival.emplace();
  arrived.arrival->from = server;
  TransactionState fromElsewhere;
  fromElsewhere.arrival.emplace();
  fromElsewhere.arrival->from = endpointOf({198, 51, 100, 11}, 3479);
  TransactionState toSender;
  toSender.answeredSender = server;
  TransactionState refused;
  refused.refusedWith = 420;
  refused.answeredSender = server;
  const Case cases[] = {
      {"arrived on the target", arrived, true},
      {"answered from another address", fromElsewhere, false},
      {"answered the asker instead", toSender, false},
      {"refused", refused, false},
      {"silence", TransactionState{}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Message> notes;
    EXPECT_EQ(judgeRedirect(c.state, server, "RESPONSE-PORT", notes), c.verdict);
    EXPECT_EQ(notes.empty(), c.verdict == true);
  }
}

}  // namespace
}  // namespace zelvo
