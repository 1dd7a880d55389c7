// --lifetime and the check of RESPONSE-PORT against loopback servers: one that sends its answer
// where RESPONSE-PORT says, and one that ignores it and answers the asker. Loopback has no NAT, so
// a mapping never expires here; the lab measures real lifetimes.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>

#include "detect/lifetime/lifetime_run.h"
#include "detect/servers/redirect_choice.h"
#include "detect/servers/server_check.h"
#include "tests/fake_stun_server.h"
#include "tests/wording_helpers.h"

namespace zelvo {
namespace {

using test::attribute;
using test::FakeStunServer;
using test::ReceivedRequest;
using test::Responder;
using test::ScriptedReply;
using test::xorMappedValue;

// Answers every request with the sender's mapping; with RESPONSE-PORT, to that port of the
// sender's address, as RFC 5780 says. RESPONSE-ADDRESS it ignores.
Responder honoursResponsePort() {
  return [](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    ScriptedReply reply;
    reply.bytes = test::message(0x0101, r.id,
                                {attribute(kAttrXorMappedAddress, xorMappedValue(r.client, r.id))});
    if (auto decoded = decodeStunMessage(r.raw)) {
      if (const StunAttribute* port = decoded->find(kAttrResponsePort);
          port && port->value.size() == 4)
        reply.to = Endpoint{r.client.address,
                            static_cast<std::uint16_t>((port->value[0] << 8) | port->value[1])};
    }
    return {reply};
  };
}

bool mentions(const std::vector<Message>& reasons, const std::string& text) {
  for (const Message& m : reasons) {
    if (test::english(m).find(text) != std::string::npos)
      return true;
  }
  return false;
}

TEST(LifetimeRedirect, CheckServersTellsWhoAnswersElsewhere) {
  FakeStunServer redirecting(honoursResponsePort());
  FakeStunServer ignoring;  // an RFC 3489 server: answers whoever asked
  ServerCheckOptions options;
  options.servers = {redirecting.name(), ignoring.name()};
  options.window = std::chrono::milliseconds(1500);
  const ServerChecks checks = checkServers(options);
  ASSERT_EQ(checks.servers.size(), 2u);
  EXPECT_EQ(checks.servers[0].responsePort, true);
  EXPECT_EQ(checks.servers[0].responseAddress, false);  // answered the asker
  EXPECT_EQ(checks.servers[1].responsePort, false);
  EXPECT_EQ(checks.servers[1].responseAddress, false);
  EXPECT_TRUE(mentions(checks.servers[1].notes, "it ignores RESPONSE-PORT"));
}

// Every copy of the first request with RESPONSE-PORT lost, as under loss or a short outage: the
// server is asked again before it is said not to answer elsewhere, and then chosen.
TEST(LifetimeRedirect, ALostRedirectedRequestIsAskedAgainBeforeAnyVerdict) {
  std::mutex mutex;
  std::optional<TransactionId> lost;
  const Responder honours = honoursResponsePort();
  FakeStunServer lossy([&](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    auto decoded = decodeStunMessage(r.raw);
    if (decoded && decoded->find(kAttrResponsePort)) {
      std::lock_guard lock(mutex);
      if (!lost)
        lost = r.id;
      if (*lost == r.id)
        return {};
    }
    return honours(r);
  });
  ServerListOptions options;
  options.servers = {lossy.name()};
  options.window = std::chrono::milliseconds(800);
  Pacer pacer;
  auto chosen = chooseRedirectingServer(options, Endpoint{IpAddress::v4({127, 0, 0, 1}), 0}, pacer,
                                        {}, std::chrono::milliseconds(50));
  ASSERT_TRUE(chosen) << chosen.error().message();
  EXPECT_EQ(chosen->method, ResponseTarget::Port);
  EXPECT_TRUE(chosen->refusals.empty());
}

TEST(LifetimeRun, NoServerThatAnswersElsewhereEndsAtOnceWithTheReasons) {
  FakeStunServer ignoring;
  LifetimeOptions options;
  options.servers = {ignoring.name()};
  options.window = std::chrono::milliseconds(1500);
  options.max = 10;
  const LifetimeRun run = runLifetime(options);
  EXPECT_FALSE(run.failure);
  EXPECT_FALSE(run.result.measured);
  EXPECT_FALSE(run.observations.server);
  EXPECT_TRUE(mentions(run.result.reasons, "ignores RESPONSE-PORT"));
  EXPECT_TRUE(mentions(run.result.reasons, "ignores RESPONSE-ADDRESS"));
  EXPECT_EQ(run.result.reasons.back().id(), MessageId::LifetimeNoServer);
}

// Without a NAT every check is answered: both lifetimes are longer than --max.
TEST(LifetimeRun, AMappingThatNeverClosesIsLongerThanTheLongestWait) {
  FakeStunServer redirecting(honoursResponsePort());
  LifetimeOptions options;
  options.servers = {redirecting.name()};
  options.max = 10;
  // A check unanswered this long counts as a closed mapping: generous, for a loaded Wine.
  options.window = std::chrono::seconds(6);
  int progressCalls = 0;
  options.progress = [&](const LifetimeProgress&) { ++progressCalls; };
  const LifetimeRun run = runLifetime(options);
  ASSERT_TRUE(run.result.measured);
  EXPECT_EQ(run.observations.method, ResponseTarget::Port);
  EXPECT_FALSE(run.result.partial);
  EXPECT_FALSE(run.result.single.high);
  EXPECT_GE(run.result.single.low.value_or(0), 10);
  EXPECT_FALSE(run.result.established.high);
  EXPECT_GE(run.result.established.low.value_or(0), 10);
  EXPECT_TRUE(mentions(run.result.reasons, "still open after 10 s"));
  EXPECT_GT(progressCalls, 0);
}

// The server answers the check of what it can do, then nothing more: every probe is lost, and
// the run ends there rather than at its deadline (three times --max and a minute).
TEST(LifetimeRun, AServerThatFallsSilentEndsTheRunWithItsReason) {
  const Responder redirect = honoursResponsePort();
  FakeStunServer falling([redirect](const ReceivedRequest& r) {
    return r.index < 3 ? redirect(r) : std::vector<ScriptedReply>{};
  });
  LifetimeOptions options;
  options.servers = {falling.name()};
  options.window = std::chrono::seconds(1);
  options.max = 10;
  const LifetimeRun run = runLifetime(options);
  ASSERT_TRUE(run.result.measured);
  EXPECT_FALSE(run.result.single.any());
  EXPECT_FALSE(run.result.established.any());
  EXPECT_FALSE(run.result.partial);
  EXPECT_TRUE(mentions(run.result.reasons, "the server stopped answering"));
  EXPECT_LT(run.duration, std::chrono::seconds(60));
}

TEST(LifetimeRun, AStopGivesWhatIsKnownMarkedPartial) {
  FakeStunServer redirecting(honoursResponsePort());
  LifetimeOptions options;
  options.servers = {redirecting.name()};
  bool stop = false;
  options.progress = [&](const LifetimeProgress&) { stop = true; };
  options.stopRequested = [&] { return stop; };
  const LifetimeRun run = runLifetime(options);
  EXPECT_TRUE(run.result.partial);
  EXPECT_TRUE(run.result.measured);
  EXPECT_FALSE(run.result.single.high);
  EXPECT_TRUE(mentions(run.result.reasons, "interrupted"));
}

}  // namespace
}  // namespace zelvo
