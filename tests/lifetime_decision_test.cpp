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
    std::optional<double> low, high, toConfirm, contradicted;
  };
  const Case cases[] = {
      {"nothing checked", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"open then closed twice", checks({{5, true}, {10, false}, {10.2, false}}), 5, 10,
       std::nullopt, std::nullopt},
      {"in any order", checks({{10.3, false}, {15, false}, {5, true}, {10, false}}), 5, 10,
       std::nullopt, std::nullopt},
      {"never closed", checks({{5, true}, {10, true}}), 10, std::nullopt, std::nullopt,
       std::nullopt},
      {"closed at once", checks({{5, false}, {5.1, false}, {10, false}}), 0, 5, std::nullopt,
       std::nullopt},
      {"narrowed by a second round",
       checks({{5, true}, {10, false}, {7, true}, {9, false}, {9.4, false}}), 7, 9, std::nullopt,
       std::nullopt},
      // Loss: one silence is no closure. Alone it bounds nothing and waits for a second check of
      // its age; a longer closure above it still bounds the lifetime.
      {"one closure alone", checks({{5, true}, {10, false}}), 5, std::nullopt, 10, std::nullopt},
      {"an unconfirmed closure below a confirmed one",
       checks({{5, true}, {9, false}, {30, false}, {45, false}}), 5, 30, 9, std::nullopt},
      {"a second closure a step older confirms nothing",
       checks({{5, true}, {7, false}, {9, false}}), 5, 9, 7, std::nullopt},
      {"half a step older confirms", checks({{5, true}, {7, false}, {8, false}}), 5, 7,
       std::nullopt, std::nullopt},
      // An answer proves the mapping open: a lone closure below it was loss.
      {"a lone closure under an open check", checks({{9, false}, {12, true}, {14, false}}), 12,
       std::nullopt, 14, std::nullopt},
      // A flushed table (a router restart) closes mappings early: the shorter figure stands, so
      // the lifetime never comes out longer than the truth.
      {"open above a confirmed closure",
       checks({{5, true}, {7, false}, {7.5, false}, {10, false}, {20, true}}), 5, 7, std::nullopt,
       20},
      // One wait seen open and closed: the answer proves it open, so that closure was loss and
      // confirms nothing; the NAT did not forget anything early.
      {"the same wait open and closed", checks({{5, true}, {10, true}, {10, false}, {10.5, false}}),
       10, std::nullopt, 10.5, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LifetimeBracket b = bracketOf(c.checks);
    EXPECT_EQ(b.low, c.low);
    EXPECT_EQ(b.high, c.high);
    EXPECT_EQ(b.toConfirm, c.toConfirm);
    EXPECT_EQ(b.contradicted ? std::optional(b.contradicted->idle) : std::nullopt, c.contradicted);
  }
}

TEST(LifetimeBracket, EstimateAndWhenItIsNarrowEnough) {
  EXPECT_EQ(between(7, 9).estimate(), 8);
  EXPECT_FALSE(atLeast(10).estimate());
  // A wide bracket is a range, never a figure.
  EXPECT_FALSE(between(5, 30).estimate());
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
      // A step that would land within a quarter step of the closed bound tells nothing it does
      // not: it is not taken.
      {5, 9.4, {7}},
      {5, 9.6, {7, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + "-" + std::to_string(c.high));
    const std::vector<double> idles = fineIdles(c.low, c.high);
    ASSERT_EQ(idles.size(), c.idles.size());
    for (std::size_t i = 0; i < idles.size(); ++i)
      EXPECT_NEAR(idles[i], c.idles[i], 1e-9);
  }
}

TEST(LifetimeKeepalive, EightyPercentOfTheShorterLowerEnd) {
  struct Case {
    const char* what;
    LifetimeBracket single, established;
    std::optional<int> keepalive;
  };
  const Case cases[] = {
      {"a 30 s / 120 s NAT", between(28, 30), between(117, 120), 22},
      {"whichever is shorter", between(117, 120), between(28, 30), 22},
      {"short", between(7, 9), between(19, 21), 5},
      {"no floor that would leave no margin", between(12, 13), atLeast(600), 9},
      {"12.5 s", between(12.5, 14), atLeast(600), 10},
      {"never closed within --max", atLeast(600), atLeast(600), 480},
      {"at least 1 s", between(1, 2), between(1, 2), 1},
      {"closed before the first rung", between(0, 5), between(19, 21), std::nullopt},
      // The lifetime not measured could be the shorter one.
      {"one lifetime unknown", LifetimeBracket{}, between(19, 21), std::nullopt},
      {"the other unknown", between(7, 9), LifetimeBracket{}, std::nullopt},
      {"nothing", LifetimeBracket{}, LifetimeBracket{}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keepaliveFor(c.single, c.established), c.keepalive);
  }
}

TEST(LifetimeRefresh, ChecksWithinTheShorterLifetimeUntilPastTheEnd) {
  struct Case {
    const char* what;
    LifetimeBracket single, established;
    std::optional<double> every, until;
    MessageId why;
  };
  const Case cases[] = {
      {"8 s / 20 s", between(7, 9), between(19, 21), 5.6, 10, MessageId::End},
      // An inbound packet may give the entry only the both-ways lifetime (Linux does): the checks
      // come within that, or a NAT that refreshes would look as if it did not.
      {"60 s / 20 s", between(59, 61), between(19, 21), 15.2, 67.1, MessageId::End},
      {"the margin past the end is 10 %", between(117, 129), between(117, 129), 93.6, 141.9,
       MessageId::End},
      {"at least 1 s past the end", between(3, 5), between(19, 21), 2.4, 6, MessageId::End},
      {"both-ways lifetime unknown", between(7, 9), LifetimeBracket{}, std::nullopt, std::nullopt,
       MessageId::RefreshBracketTooWide},
      {"closed before the first rung", between(0, 5), between(19, 21), std::nullopt, std::nullopt,
       MessageId::RefreshBracketTooWide},
      {"more than 20 checks", between(2, 60), between(2, 60), std::nullopt, std::nullopt,
       MessageId::RefreshBracketTooWide},
      // Every 0.4 s up to 8 s is 20 checks, the most; a tenth of a second more is one too many.
      {"20 checks, the most", between(0.5, 7), between(19, 21), 0.4, 8, MessageId::End},
      {"21 checks", between(0.5, 7.1), between(19, 21), std::nullopt, std::nullopt,
       MessageId::RefreshBracketTooWide},
      {"never closed", atLeast(600), between(19, 21), std::nullopt, std::nullopt,
       MessageId::RefreshNeedsExpiry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Message why(MessageId::End);
    const auto plan = planRefreshTest(c.single, c.established, &why);
    EXPECT_EQ(why.id(), c.why);
    ASSERT_EQ(plan.has_value(), c.every.has_value());
    if (!plan)
      continue;
    EXPECT_NEAR(plan->every, *c.every, 1e-9);
    EXPECT_NEAR(plan->until, *c.until, 1e-9);
    EXPECT_GE(plan->every * plan->checks(), *c.until);
    EXPECT_LT(plan->every * (plan->checks() - 1), *c.until);
  }
  EXPECT_EQ((RefreshPlan{5.6, 10}).checks(), 2);
  EXPECT_EQ((RefreshPlan{5, 10}).checks(), 2);  // the last check exactly at the end is past it
}

LifetimeObservations measured() {
  LifetimeObservations o;
  o.server = "stun.example:3478";
  o.method = ResponseTarget::Port;
  o.max = 600;
  o.single = checks({{5, true}, {7, true}, {9, false}, {10, false}});
  o.established = checks({{20, true}, {22, false}, {22.3, false}, {30, false}});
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
  EXPECT_FALSE(r.keepaliveProvisional);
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
      {"the server stopped answering after some checks",
       [](LifetimeObservations& o) {
         o.established = checks({{20, true}});
         o.establishedLost = true;
       },
       MessageId::LifetimeServerLost},
      // The server's path down for a moment: one silent check, never confirmed, is no figure
      // and no keepalive.
      {"a closure no second check confirmed",
       [](LifetimeObservations& o) {
         o.single = checks({{2, true}, {3.5, false}});
         o.singleLost = true;
       },
       MessageId::LifetimeUnconfirmed},
      {"no keepalive on a lifetime not narrowed down",
       [](LifetimeObservations& o) {
         o.established = checks({{5, true}, {30, false}, {31, false}});
       },
       MessageId::LifetimeKeepaliveUnsettled},
      {"the same-port test's first request went unanswered",
       [](LifetimeObservations& o) {
         o.portBefore.reset();
         o.portAfter.reset();
         o.samePortAsked = false;
       },
       MessageId::SamePortFirstUnanswered},
      // Not the refresh test's words: there is nothing to come back, not nothing to keep open.
      {"no mapping closed, so no port to compare",
       [](LifetimeObservations& o) {
         o.single = checks({{5, true}, {600, true}});
         o.portBefore.reset();
         o.portAfter.reset();
         o.samePortAsked = false;
       },
       MessageId::SamePortNeedsExpiry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LifetimeObservations o = measured();
    c.change(o);
    const LifetimeResult r = decideLifetime(o);
    EXPECT_EQ(r.partial, o.interrupted);
    // The reason, or the why inside one ("whether ...: {why}").
    bool found = false;
    for (const Message& m : r.reasons) {
      found = found || m.id() == c.reason;
      for (const MessageArg& a : m.args())
        found = found || (a.message() != nullptr && a.message()->id() == c.reason);
    }
    EXPECT_TRUE(found);
  }
}

// A server never heard may well answer elsewhere: the closing words say so, not that none can.
// Only when every attempt met a refusal (an error, or the answer at the wrong socket) is that
// said; one attribute refused beside another that went unanswered (stund under loss: it ignores
// RESPONSE-PORT, and its answer to RESPONSE-ADDRESS was lost) leaves the question open.
TEST(LifetimeDecision, NoServerHeardIsNotNoServerThatCan) {
  const Message cannot(MessageId::LifetimeServerCannot, {"a:3478", "x"});
  const Message unheard(MessageId::LifetimeServerUnheard, {"a:3478", "x"});
  const Message otherCannot(MessageId::LifetimeServerCannot, {"b:3478", "y"});
  struct Case {
    const char* what;
    std::vector<Message> notes;
    MessageId last;
  };
  const Case cases[] = {
      {"refused", {cannot}, MessageId::LifetimeNoServer},
      {"both servers refused", {cannot, otherCannot}, MessageId::LifetimeNoServer},
      {"silent under loss", {unheard}, MessageId::LifetimeNoServerHeard},
      {"one refused, one silent", {cannot, unheard}, MessageId::LifetimeSomeUnheard},
      {"silent, then another refused", {unheard, otherCannot}, MessageId::LifetimeSomeUnheard},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LifetimeObservations o;
    o.serverNotes = c.notes;
    const LifetimeResult r = decideLifetime(o);
    ASSERT_EQ(r.reasons.size(), c.notes.size() + 1);
    EXPECT_EQ(r.reasons.back().id(), c.last);
  }
}

// The refresh test's last check closed although every earlier one was answered: an inbound packet
// does not keep this NAT's mapping open, and that is a finding, not an unknown.
TEST(LifetimeDecision, AnInboundPacketThatDoesNotRefresh) {
  LifetimeObservations o = measured();
  o.refresh = RefreshRecord{true, false};
  const LifetimeResult r = decideLifetime(o);
  EXPECT_EQ(r.inboundRefreshes, false);
  for (const Message& m : r.reasons)
    EXPECT_NE(m.id(), MessageId::RefreshUntold) << english(m);
}

TEST(LifetimeDecision, AnUnsettledLifetimeGivesNoFigureAndNoKeepalive) {
  LifetimeObservations o = measured();
  o.single = checks({{2, true}, {3.5, false}});
  o.singleLost = true;
  const LifetimeResult r = decideLifetime(o);
  EXPECT_FALSE(r.single.estimate());
  EXPECT_FALSE(r.single.high);
  EXPECT_FALSE(r.keepalive);
  ASSERT_FALSE(r.reasons.empty());
  EXPECT_EQ(english(r.reasons.front()),
            "a mapping after one outbound packet seemed closed after 3.5 s, but no second check "
            "confirmed it (loss, or the server's path down?), so that figure is not used");
}

TEST(LifetimeDecision, AnInterruptedRunsKeepaliveIsProvisional) {
  LifetimeObservations o = measured();
  o.established = checks({{20, true}});
  o.interrupted = true;
  const LifetimeResult r = decideLifetime(o);
  EXPECT_EQ(r.keepalive, 5);
  EXPECT_TRUE(r.keepaliveProvisional);
  EXPECT_TRUE(r.partial);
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

// With no NAT on the way nothing could have dropped the answer: silence is the server's refusal,
// said so, not a filtering NAT's doing. A lost request (a problem) stays unknown either way.
TEST(RedirectJudgement, SilenceWithNoNatHereIsTheServers) {
  const Endpoint server = endpointOf({198, 51, 100, 10}, 3478);
  struct Case {
    const char* what;
    bool noNatHere;
    bool unsent;
    std::optional<bool> verdict;
    MessageId note;
  };
  const Case cases[] = {
      {"behind a NAT", false, false, std::nullopt, MessageId::RedirectSilent},
      {"no NAT here", true, false, false, MessageId::RedirectSilentNoNat},
      {"no NAT, never sent", true, true, std::nullopt, MessageId::ReasonSocketFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TransactionState silent;
    if (c.unsent)
      silent.problem = Message(MessageId::ReasonSocketFailed, {"sendto"});
    std::vector<Message> notes;
    EXPECT_EQ(judgeRedirect(silent, server, "RESPONSE-PORT", notes, c.noNatHere), c.verdict);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].id(), c.note);
  }
}

// The server's view of a socket is the socket itself only at its own port and at the address it
// sends from: the bound one, or for a wildcard socket the one its route picks.
TEST(RedirectJudgement, MappedIsLocalOnlyForTheSocketItself) {
  const Endpoint mapped = endpointOf({192, 0, 2, 5}, 40000);
  const std::optional<IpAddress> source = IpAddress::v4({192, 0, 2, 5});
  const std::optional<IpAddress> otherSource = IpAddress::v4({10, 0, 0, 5});
  struct Case {
    const char* what;
    Endpoint local;
    std::optional<IpAddress> source;
    bool local_;
  };
  const Case cases[] = {
      {"bound to the mapped address", endpointOf({192, 0, 2, 5}, 40000), std::nullopt, true},
      {"bound elsewhere", endpointOf({10, 0, 0, 5}, 40000), source, false},
      {"another port", endpointOf({192, 0, 2, 5}, 40001), source, false},
      {"wildcard, route picks it", endpointOf({0, 0, 0, 0}, 40000), source, true},
      {"wildcard, route picks another", endpointOf({0, 0, 0, 0}, 40000), otherSource, false},
      {"wildcard, no route known", endpointOf({0, 0, 0, 0}, 40000), std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mappedIsLocal(mapped, c.local, c.source), c.local_);
  }
}

}  // namespace
}  // namespace zelvo
