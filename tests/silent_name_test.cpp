// A name the resolver never answers, listed beside names that resolve: the servers already
// resolved are asked at once, in the same window the lookups have, so the silent name costs no
// window of its own. The window is long, so that a run that waits for the silent name shows
// plainly: the bounds are half of it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "detect/base/deadline.h"
#include "detect/servers/discovery.h"
#include "detect/servers/redirect_choice.h"
#include "detect/servers/server_check.h"
#include "tests/fake_resolver.h"
#include "tests/fake_stun_server.h"

namespace zelvo {
namespace {

using test::FakeStunServer;

constexpr std::chrono::milliseconds kWindow{8000};

std::chrono::milliseconds since(Deadline start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// "silent.test" is looked up and never answers; "a.test" and "b.test" are the fake servers.
void listWithSilentName(ServerListOptions& options, test::FakeResolver& names,
                        const FakeStunServer& a, const FakeStunServer& b) {
  names.set("silent.test:3478", Error("never said"), /*released=*/false);
  names.set("a.test:3478", a.primary());
  names.set("b.test:3478", b.primary());
  options.servers = {"silent.test:3478", "a.test:3478", "b.test:3478"};
  options.window = kWindow;
  options.lookup = names.lookup();
}

TEST(SilentName, DiscoveryAsksTheResolvedServersWithinTheOneWindow) {
  FakeStunServer a, b;
  test::FakeResolver names;
  ServerListOptions options;
  listWithSilentName(options, names, a, b);
  std::vector<Message> trace;
  options.trace = [&trace](const Message& line) { trace.push_back(line); };
  Pacer pacer;
  std::vector<NameResolution> looked;
  const Deadline start = Clock::now();
  const auto servers =
      discoverServers(options, Endpoint{IpAddress::v4({127, 0, 0, 1}), 0}, pacer, looked);
  const auto took = since(start);
  ASSERT_TRUE(servers) << servers.error().message();
  ASSERT_EQ(servers->size(), 2u);
  EXPECT_EQ((*servers)[0].name, "a.test:3478");
  EXPECT_EQ((*servers)[1].name, "b.test:3478");
  EXPECT_LT(took, kWindow / 2) << "two servers answered: the silent name is not waited for";
  ASSERT_EQ(looked.size(), 3u);
  EXPECT_TRUE(looked[0].timedOut()) << "the silent name is said to have timed out";
  for (const Message& line : trace)
    EXPECT_NE(line.id(), MessageId::TraceCannotResolve)
        << "the run ended with its answers in, not waiting for the name: no failure to trace";
  EXPECT_TRUE(looked[1].endpoint.ok());
  names.release("silent.test:3478");  // its lookup thread may end now
}

// --check-servers waits the window for a silent server anyway; a silent name beside it must not add
// a window of its own before the servers are asked.
TEST(SilentName, CheckServersWaitsOneWindowForASilentNameAndASilentServer) {
  FakeStunServer a, b;
  FakeStunServer silent(
      [](const test::ReceivedRequest&) { return std::vector<test::ScriptedReply>{}; });
  test::FakeResolver names;
  ServerCheckOptions options;
  listWithSilentName(options, names, a, b);
  names.set("quiet.test:3478", silent.primary());
  options.servers.push_back("quiet.test:3478");
  options.window = std::chrono::milliseconds(3000);
  options.localAddress = "127.0.0.1:0";
  options.localAddresses = [] { return Result<std::vector<IpAddress>>(std::vector<IpAddress>{}); };
  const Deadline start = Clock::now();
  const ServerChecks checks = checkServers(options);
  const auto took = since(start);
  ASSERT_FALSE(checks.failure);
  ASSERT_EQ(checks.servers.size(), 4u);
  EXPECT_FALSE(checks.servers[0].reachable);
  EXPECT_TRUE(checks.servers[1].reachable);
  EXPECT_TRUE(checks.servers[2].reachable);
  EXPECT_FALSE(checks.servers[3].reachable);
  EXPECT_LT(took, options.window * 3 / 2)
      << "the silent name and the silent server share one window";
  names.release("silent.test:3478");
}

// --lifetime's choice of a server likewise.
TEST(SilentName, TheLifetimeChoiceWaitsOneWindowForASilentNameAndASilentServer) {
  FakeStunServer silent(
      [](const test::ReceivedRequest&) { return std::vector<test::ScriptedReply>{}; });
  test::FakeResolver names;
  names.set("silent.test:3478", Error("never said"), /*released=*/false);
  names.set("quiet.test:3478", silent.primary());
  ServerListOptions options;
  options.servers = {"silent.test:3478", "quiet.test:3478"};
  options.window = std::chrono::milliseconds(3000);
  options.lookup = names.lookup();
  Pacer pacer;
  const Deadline start = Clock::now();
  const auto chosen = chooseRedirectingServer(options, Endpoint{IpAddress::v4({127, 0, 0, 1}), 0},
                                              pacer, nullptr, std::chrono::milliseconds(100));
  const auto took = since(start);
  ASSERT_TRUE(chosen) << chosen.error().message();
  EXPECT_FALSE(chosen->method);
  EXPECT_LT(took, options.window * 3 / 2)
      << "the silent name and the silent server share one window";
  names.release("silent.test:3478");
}

}  // namespace
}  // namespace zelvo
