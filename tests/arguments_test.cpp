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
  EXPECT_FALSE(servers.verbose);

  for (const char* verbose : {"-v", "--verbose"}) {
    const Arguments parsed = parseArguments({verbose, "--server", "a.b:1", "--"});
    EXPECT_EQ(parsed.action, Action::Detect);
    EXPECT_TRUE(parsed.verbose);
  }
}

TEST(ConsoleArguments, RejectsBadInputWithOneClearReason) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  const Case cases[] = {
      {{"--server", "bad"}, "invalid server 'bad': missing port"},
      {{"--server", ":3478"}, "invalid server ':3478': missing host"},
      {{"--server", "host:0"}, "invalid server 'host:0': port 0 is not allowed"},
      {{"--server", "host:65536"}, "port 65536 is out of range"},
      {{"--server=host:123456789012345678901"}, "port 123456789012345678901 is out of range"},
      {{"--server", "host:-1"}, "invalid port"},
      {{"--server", "[::1:3478"}, "missing ']'"},
      {{"--server", "::1:3478"}, "too many colons"},
      {{"--server", "[fe80::1%lo]:3478"},
       "invalid server '[fe80::1%lo]:3478': zone IDs ('%') are not supported"},
      {{"--server"}, "--server needs a value"},
      {{"--verbos"}, "unknown option '--verbos'"},
      {{"stun.example.net:3478"}, "unexpected argument 'stun.example.net:3478'"},
      {{"--", "-v"}, "unexpected argument '-v'"},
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

TEST(ConsoleArguments, ReportCheckServersJsonAndTimeout) {
  using Mode = Arguments::Mode;
  const Arguments plain = parseArguments({});
  EXPECT_EQ(plain.mode, Mode::Classic);
  EXPECT_FALSE(plain.json);
  EXPECT_EQ(plain.timeout, kStunReplyTimeout);

  const Arguments report =
      parseArguments({"--report", "--json", "--timeout", "1.25", "--server", "127.0.0.1:3478"});
  EXPECT_EQ(report.action, Action::Detect);
  EXPECT_EQ(report.mode, Mode::Report);
  EXPECT_TRUE(report.json);
  EXPECT_EQ(report.timeout, std::chrono::milliseconds(1250));
  EXPECT_EQ(report.run.window, std::chrono::milliseconds(1250));  // the classic run's too
  EXPECT_EQ(report.run.servers, std::vector<std::string>{"127.0.0.1:3478"});

  EXPECT_EQ(parseArguments({"--check-servers"}).mode, Mode::CheckServers);
  EXPECT_EQ(parseArguments({"--json"}).mode, Mode::Classic);
  EXPECT_EQ(parseArguments({"--timeout=30"}).timeout, std::chrono::seconds(30));
  EXPECT_EQ(parseArguments({"--timeout=.5"}).timeout, std::chrono::milliseconds(500));
  EXPECT_EQ(parseArguments({"--timeout", "3"}).timeout, std::chrono::seconds(3));
  // Nine decimals reach the nanosecond; zeros past them change nothing, other digits cannot be
  // honoured. A tenth digit once counted as whole seconds: 2.5000000000 waited 25 s.
  EXPECT_EQ(parseArguments({"--timeout", "2.5000000000"}).timeout, std::chrono::milliseconds(2500));
  EXPECT_EQ(parseArguments({"--timeout", "0.000000001"}).timeout, std::chrono::nanoseconds(1));
  EXPECT_EQ(parseArguments({"--timeout", "1.999999999"}).timeout,
            std::chrono::nanoseconds(1'999'999'999));

  for (const char* bad : {"0", "0.0", "-1", "30.01", "31", "1e3", "inf", "nan", "", ".", "1.2.3",
                          "0x10", " 2", "99999999999999", "2.0000000001", "0.0000000001",
                          "30.0000000001", "1.123456789.5", "1.5."}) {
    SCOPED_TRACE(bad);
    const Arguments parsed = parseArguments({"--timeout", bad});
    EXPECT_EQ(parsed.action, Action::Invalid);
    EXPECT_NE(parsed.problem.find("invalid timeout"), std::string::npos) << parsed.problem;
    EXPECT_EQ(parsed.problem.find('\n'), std::string::npos);
  }
  EXPECT_NE(parseArguments({"--timeout"}).problem.find("--timeout needs a value"),
            std::string::npos);
}

TEST(ConsoleArguments, RouterPartSwitches) {
  struct Case {
    std::vector<std::string> args;
    bool router;
    bool tryMapping;
    const char* problem;  // null: valid
  };
  const Case cases[] = {
      {{"--report"}, true, false, nullptr},
      {{"--report", "--no-router"}, false, false, nullptr},
      {{"--no-router", "--json", "--report"}, false, false, nullptr},
      {{"--report", "--try-mapping"}, true, true, nullptr},
      {{"--try-mapping", "--report", "--json"}, true, true, nullptr},
      // Without the report they would be ignored, which a user would not notice.
      {{"--no-router"}, true, false, "--no-router only applies to --report"},
      {{"--json", "--no-router"}, true, false, "--no-router only applies to --report"},
      {{"--check-servers", "--try-mapping"}, true, false, "--try-mapping only applies to --report"},
      {{"--report", "--try-mapping", "--no-router"}, true, false, "--no-router turns off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const Arguments parsed = parseArguments(c.args);
    if (c.problem) {
      EXPECT_EQ(parsed.action, Action::Invalid);
      EXPECT_NE(parsed.problem.find(c.problem), std::string::npos) << parsed.problem;
      continue;
    }
    EXPECT_EQ(parsed.action, Action::Detect) << parsed.problem;
    EXPECT_EQ(parsed.router, c.router);
    EXPECT_EQ(parsed.tryMapping, c.tryMapping);
  }
  EXPECT_TRUE(parseArguments({}).router);  // the report probes the router unless told not to
}

}  // namespace
}  // namespace zelvo
