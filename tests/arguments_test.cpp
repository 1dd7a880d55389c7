#include <gtest/gtest.h>

#include "console/arguments.h"

namespace zelvo {
namespace {

using Action = Arguments::Action;

TEST(ConsoleArguments, ParsesWhatTheUsageOffers) {
  EXPECT_EQ(parseArguments({}).action, Action::Detect);
  EXPECT_EQ(parseArguments({}).run.servers, stunServers);
  EXPECT_EQ(parseArguments({"--help"}).action, Action::Help);
  EXPECT_EQ(parseArguments({"--server", "bad", "-h"}).action, Action::Invalid);
  EXPECT_EQ(parseArguments({"--version"}).action, Action::Version);

  const Arguments servers =
      parseArguments({"--server", "127.0.0.1:3478", "--server=[::1]:3479", "--server", "a.b:1"});
  EXPECT_EQ(servers.action, Action::Detect);
  EXPECT_EQ(servers.run.servers,
            (std::vector<std::string>{"127.0.0.1:3478", "[::1]:3479", "a.b:1"}));
}

TEST(ConsoleArguments, RejectsBadInputWithOneClearReason) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  const Case cases[] = {
      {{"--server", "bad"}, "invalid server 'bad'"},
      {{"--server", ":3478"}, "invalid server ':3478'"},
      {{"--server", "host:0"}, "invalid server 'host:0'"},
      {{"--server", "::1:3478"}, "invalid server '::1:3478'"},
      {{"--server"}, "--server needs a value"},
      {{"--verbose"}, "unknown argument '--verbose'"},
      {{"stun.example.net:3478"}, "unknown argument"},
  };
  for (const Case& c : cases) {
    const Arguments parsed = parseArguments(c.args);
    EXPECT_EQ(parsed.action, Action::Invalid);
    EXPECT_NE(parsed.problem.find(c.reason), std::string::npos) << parsed.problem;
  }
}

TEST(ConsoleArguments, ExitCodesSeparateVerdictsFromFailures) {
  for (RunOutcome verdict :
       {RunOutcome::OpenInternet, RunOutcome::FullCone, RunOutcome::RestrictedCone,
        RunOutcome::PortRestrictedCone, RunOutcome::Symmetric}) {
    EXPECT_EQ(exitCodeFor(verdict), 0);
  }
  EXPECT_EQ(exitCodeFor(RunOutcome::UdpBlocked), 2);
  EXPECT_EQ(exitCodeFor(RunOutcome::NoServerReachable), 3);
  EXPECT_EQ(exitCodeFor(RunOutcome::SocketFailed), 4);
  EXPECT_EQ(exitCodeFor(RunOutcome::LocalAddressFailed), 4);
}

}  // namespace
}  // namespace zelvo
