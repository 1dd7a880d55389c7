// --lifetime's JSON document and text, from recorded observations: no sockets.
#include <gtest/gtest.h>

#include "console/lifetime_output.h"
#include "tests/wording_helpers.h"

namespace zelvo {
namespace {

LifetimeRun runFrom(LifetimeObservations o) {
  LifetimeRun run;
  run.observations = std::move(o);
  run.result = decideLifetime(run.observations);
  run.duration = std::chrono::milliseconds(36100);
  return run;
}

LifetimeObservations lab() {
  LifetimeObservations o;
  o.server = "11.2.2.10:3478";
  o.method = ResponseTarget::Address;
  o.max = 60;
  // Each closure confirmed by a second check of its age.
  o.single = {{5.01, true}, {7.02, true}, {9.01, false}, {9.3, false}};
  o.established = {{20.0, true}, {22.04, false}, {22.6, false}};
  o.refresh = RefreshRecord{true, true};
  o.portBefore = o.portAfter = 40000;
  o.samePortAsked = true;
  return o;
}

TEST(LifetimeJson, EveryMemberWithItsTokens) {
  EXPECT_EQ(lifetimeJson(runFrom(lab()), Language::Chinese),
            R"({"schema":"zelvo-nat/1","mode":"lifetime","server":"11.2.2.10:3478",)"
            R"("method":"response-address","max_s":60,)"
            R"("lifetime_s":{"low":7,"high":9,"estimate":8},)"
            R"("lifetime_established_s":{"low":20,"high":22,"estimate":21},)"
            R"("inbound_refreshes":true,"same_port_after_expiry":true,"keepalive_s":5,)"
            R"("keepalive_provisional":false,"partial":false,"reasons":[],"duration_ms":36100})");
}

TEST(LifetimeJson, PartialAndUnknownsAreNullWithReasons) {
  LifetimeObservations o = lab();
  o.established = {{20.0, true}};
  o.refresh.reset();
  o.portAfter.reset();
  o.interrupted = true;
  const std::string json = lifetimeJson(runFrom(o), Language::English);
  EXPECT_NE(json.find(R"("lifetime_established_s":{"low":20,"high":null,"estimate":null})"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("inbound_refreshes":null,"same_port_after_expiry":null)"),
            std::string::npos);
  EXPECT_NE(json.find(R"("keepalive_s":5,"keepalive_provisional":true,"partial":true)"),
            std::string::npos);
  EXPECT_NE(json.find("interrupted"), std::string::npos);

  LifetimeObservations none;
  none.serverNotes.push_back(Message(MessageId::RedirectUnreachable));
  const std::string noServer = lifetimeJson(runFrom(none), Language::English);
  EXPECT_NE(noServer.find(R"("server":null,"method":null)"), std::string::npos) << noServer;
  EXPECT_NE(noServer.find(R"("lifetime_s":null)"), std::string::npos);
  // Not heard is not "cannot": no word of attributes the server was never asked about.
  EXPECT_NE(noServer.find("no server answered in time"), std::string::npos);
  EXPECT_EQ(noServer.find("none honours"), std::string::npos);
}

// The failure's own text, the same in JSON and after the cross in either language.
TEST(LifetimeOutput, AFailedRunGivesItsErrorAsIs) {
  LifetimeRun run = runFrom(LifetimeObservations{});
  run.failure =
      modeFailure(RunOutcome::SocketFailed, Error("listen udp 0.0.0.0:0: permission denied"));
  for (const Language language : {Language::English, Language::Chinese}) {
    const std::string json = lifetimeJson(run, language);
    EXPECT_NE(json.find(R"("error":"listen udp 0.0.0.0:0: permission denied"})"), std::string::npos)
        << json;
    const auto lines = lifetimeText(run, language);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "❌ listen udp 0.0.0.0:0: permission denied");
  }
}

TEST(LifetimeText, SpeaksTheRunsLanguageAndGivesTheKeepalive) {
  const std::vector<std::string> english = lifetimeText(runFrom(lab()), Language::English);
  for (const std::string& line : english)
    EXPECT_FALSE(test::hasCjk(line)) << line;
  ASSERT_GE(english.size(), 6u);
  EXPECT_EQ(english[1],
            "Mapping lifetime after one outbound packet: about 8 s (between 7 and 9 s)");
  EXPECT_NE(english[5].find("PersistentKeepalive = 5"), std::string::npos) << english[5];
  const std::vector<std::string> chinese = lifetimeText(runFrom(lab()), Language::Chinese);
  EXPECT_TRUE(test::hasCjk(chinese[1])) << chinese[1];
  EXPECT_NE(chinese[5].find("PersistentKeepalive = 5"), std::string::npos);
}

// What was not narrowed down is shown as the range it is, never as a figure, and a partial
// result's keepalive says it is provisional.
TEST(LifetimeText, ARangeIsNoFigureAndAPartialKeepaliveIsProvisional) {
  LifetimeObservations wide = lab();
  wide.established = {{5.0, true}, {30.0, false}, {30.2, false}};
  const std::vector<std::string> unsettled = lifetimeText(runFrom(wide), Language::English);
  ASSERT_GE(unsettled.size(), 6u);
  EXPECT_EQ(unsettled[2],
            "Mapping lifetime after traffic both ways: between 5 and 30 s (not narrowed down)");
  EXPECT_EQ(unsettled[5], "Keepalive: no figure (the reasons follow)");

  LifetimeObservations stopped = lab();
  stopped.established = {{20.0, true}};
  stopped.interrupted = true;
  const std::vector<std::string> partial = lifetimeText(runFrom(stopped), Language::English);
  ASSERT_GE(partial.size(), 7u);
  EXPECT_EQ(partial[3],
            "Mapping lifetime after traffic both ways: at least 20 s (not narrowed down)");
  EXPECT_NE(partial[6].find("Keepalive (provisional"), std::string::npos) << partial[6];
}

TEST(LifetimeProgressLine, SaysWhatIsNotKnownYetAndWhenThePlannedChecksEnd) {
  LifetimeProgress p;
  p.elapsed = 12.4;
  p.single.low = 5;
  p.longestWait = 31.6;
  EXPECT_EQ(
      lifetimeProgressLine(p, Language::English),
      "12 s: one packet >= 5 s, both ways not known yet; the checks planned so far end in 32 s");
}

}  // namespace
}  // namespace zelvo
