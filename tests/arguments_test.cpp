#include <gtest/gtest.h>

#include <set>

#include "console/arguments.h"
#include "console/option_table.h"
#include "console/printed_lines.h"
#include "detect/text/wording.h"

namespace zelvo {
namespace {

using Action = Arguments::Action;
using Mode = Arguments::Mode;

// What a usage error says, in English unless asked otherwise; empty when there is none.
std::string problemOf(const Arguments& parsed, Language language = Language::English) {
  return parsed.problem ? say(*parsed.problem, language) : std::string();
}

TEST(ConsoleArguments, ParsesWhatTheUsageOffers) {
  EXPECT_EQ(parseArguments({}).action, Action::Detect);
  EXPECT_EQ(parseArguments({}).run.servers, stunServers);
  EXPECT_EQ(parseArguments({"--help"}).action, Action::Help);
  EXPECT_EQ(parseArguments({"--server", "host:0", "-h"}).action, Action::Invalid);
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
      {{"--verbos"}, "unknown option '--verbos'; did you mean '--verbose'?"},
      {{"stun.example.net:3478"}, "unexpected argument 'stun.example.net:3478'"},
      {{"--", "-v"}, "unexpected argument '-v'"},
  };
  for (const Case& c : cases) {
    const Arguments parsed = parseArguments(c.args);
    EXPECT_EQ(parsed.action, Action::Invalid);
    EXPECT_NE(problemOf(parsed).find(c.reason), std::string::npos) << problemOf(parsed);
  }
}

// Servers as people type them: the port STUN uses when none is given, a stun: URI, and the
// spaces a paste leaves around a value.
TEST(ConsoleArguments, ServersAsPeopleTypeThem) {
  struct Case {
    std::vector<std::string> args;
    const char* address;
  };
  const Case cases[] = {
      {{"--server", "stun.example.net"}, "stun.example.net:3478"},
      {{"--server", "192.0.2.1"}, "192.0.2.1:3478"},
      {{"--server", "[2001:db8::1]"}, "[2001:db8::1]:3478"},
      {{"--server", "[2001:db8::1]:3479"}, "[2001:db8::1]:3479"},
      {{"--server", "stun:stun.example.net"}, "stun.example.net:3478"},
      {{"--server", "stun:stun.example.net:19302"}, "stun.example.net:19302"},
      {{"--server=STUN:[2001:db8::1]"}, "[2001:db8::1]:3478"},
      {{"--server", " stun.example.net:1 "}, "stun.example.net:1"},
      {{"--server=\tstun.example.net "}, "stun.example.net:3478"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Arguments parsed = parseArguments(c.args);
    ASSERT_EQ(parsed.action, Action::Detect) << problemOf(parsed);
    EXPECT_EQ(parsed.run.servers, std::vector<std::string>{c.address});
  }
  // A bare IPv6 address could end in a port or not; the brackets say which.
  EXPECT_NE(problemOf(parseArguments({"--server", "2001:db8::1"})).find("too many colons"),
            std::string::npos);
  for (const char* tls : {"stuns:stun.example.net", "STUNS:stun.example.net:5349"}) {
    EXPECT_NE(problemOf(parseArguments({"--server", tls})).find("STUN over TLS"),
              std::string::npos);
  }
}

// Every value loses the spaces around it the same way, and --lang takes any letter case.
TEST(ConsoleArguments, ValuesAreTrimmedAndLanguageTakesAnyCase) {
  EXPECT_EQ(parseArguments({"--timeout", " 2 "}).run.window, std::chrono::seconds(2));
  EXPECT_EQ(parseArguments({"--timeout=2\t"}).run.window, std::chrono::seconds(2));
  EXPECT_EQ(parseArguments({"--lifetime", "--max", "20 "}).maxSeconds, 20);
  for (const char* zh : {"zh", "ZH", "Zh", " zh"}) {
    SCOPED_TRACE(zh);
    EXPECT_EQ(parseArguments({"--lang", zh}).language, Language::Chinese);
  }
  EXPECT_EQ(parseArguments({"--lang=EN"}).language, Language::English);
  // A complaint before --lang already speaks the language named in capitals.
  EXPECT_EQ(parseArguments({"--bogus", "--lang", "ZH"}).language, Language::Chinese);
}

// A slip of the keyboard is answered with the option meant; a guess far off is not offered.
TEST(ConsoleArguments, UnknownOptionSuggestsTheNearestOnlyWhenClose) {
  struct Case {
    const char* typed;
    const char* meant;  // null: no suggestion
  };
  const Case cases[] = {
      {"--clasic", "--classic"},
      {"--jsno", "--json"},
      {"--lifetim", "--lifetime"},
      {"--severs", "--server"},
      {"--no-ruoter", "--no-router"},
      {"--check-server", "--check-servers"},
      {"--mx", "--max"},
      {"--LANG", "--lang"},
      {"--serverr=a.b", "--server"},
      {"--bogus", nullptr},
      {"--foo", nullptr},
      {"--x", nullptr},
      {"--json=1", nullptr},  // the name is right; it takes no value
      {"--verbosity", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string problem = problemOf(parseArguments({c.typed}));
    const std::string unknown = std::string("unknown option '") + c.typed + "'";
    EXPECT_EQ(problem, c.meant ? unknown + "; did you mean '" + c.meant + "'?" : unknown);
  }
}

// Each option is refused, not ignored, by a mode that has no use for it: the same rule for every
// mode, with the complaint naming what the user typed.
TEST(ConsoleArguments, EveryModeRefusesTheOptionsItIgnores) {
  struct Case {
    std::vector<std::string> args;
    const char* problem;  // null: valid
  };
  const Case cases[] = {
      {{"--pair", "--timeout-pair", "5", "--no-router", "-q", "--timeout", "1"}, nullptr},
      {{"--lifetime", "--timeout", "1", "--json", "--server", "a.b"}, nullptr},
      {{"--classic", "--no-router", "-q", "--lang", "en"}, nullptr},
      {{"--check-servers", "--no-router", "-v"}, nullptr},
      {{"--lifetime", "--timeout-pair", "5"}, "--timeout-pair needs --pair"},
      {{"--report", "--no-hard-nat"}, "--no-hard-nat needs --pair"},
      {{"--pair", "--no-hard-nat", "--no-router"}, nullptr},
      {{"--classic", "--timeout-pair=5"}, "--timeout-pair=5 needs --pair"},
      {{"--check-servers", "--max", "20"}, "--max needs --lifetime"},
      {{"--classic", "--peer", "x"}, "--peer needs --pair"},
      {{"--pair", "--try-mapping"}, "--pair and --try-mapping cannot be used together"},
      {{"--check-servers", "--try-mapping"},
       "--check-servers and --try-mapping cannot be used together"},
      {{"--lifetime", "-vq"}, "--lifetime and -q cannot be used together"},
      {{"--report", "--no-tcp", "--no-router"}, nullptr},
      {{"--classic", "--no-tcp"}, "--classic and --no-tcp cannot be used together"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args[1]);
    const Arguments parsed = parseArguments(c.args);
    if (!c.problem) {
      EXPECT_EQ(parsed.action, Action::Detect) << problemOf(parsed);
      continue;
    }
    EXPECT_EQ(parsed.action, Action::Invalid);
    EXPECT_EQ(problemOf(parsed), c.problem);
  }
}

// The whole line of each complaint, word for word: which argument is blamed first, the name as
// typed, and the form of the value it lacks.
TEST(ConsoleArguments, UsageErrorsWordForWord) {
  struct Case {
    std::vector<std::string> args;
    const char* problem;
  };
  const Case cases[] = {
      // Only an option with a value takes "=".
      {{"--json=1"}, "unknown option '--json=1'"},
      {{"--help=x"}, "unknown option '--help=x'"},
      {{"--report=1"}, "unknown option '--report=1'"},
      {{"--Timeout"}, "unknown option '--Timeout'; did you mean '--timeout'?"},
      {{"--timeout-pairs", "3"},
       "unknown option '--timeout-pairs'; did you mean '--timeout-pair'?"},
      {{"--timeout-pair"}, "--timeout-pair needs a value (SECONDS)"},
      {{"--max"}, "--max needs a value (SECONDS)"},
      {{"--peer"}, "--peer needs a value (CODE)"},
      {{"--server"}, "--server needs a value (HOST[:PORT])"},
      {{"--lang"}, "--lang needs a value (zh|en)"},
      // What follows an option with a value is its value, even when it looks like an option.
      {{"--timeout", "--json"},
       "invalid timeout '--json': expected seconds from 0.05 to 30, for example 2.5"},
      {{"--timeout="}, "invalid timeout '': expected seconds from 0.05 to 30, for example 2.5"},
      {{"--timeout", "5", "--timeout=x"},
       "invalid timeout 'x': expected seconds from 0.05 to 30, for example 2.5"},
      {{"--lang="}, "invalid language '': expected zh or en"},
      {{"--lifetime", "--max=5"}, "--max 5: give whole seconds, from 10 to 3600"},
      {{"--pair", "--timeout-pair=x"},
       "invalid --timeout-pair x: a number of seconds above 0, at most 120"},
      {{"--server="}, "invalid server '': missing host; expected HOST[:PORT]"},
      {{"--server", "stuns:stun.example.net"},
       "invalid server 'stuns:stun.example.net': stuns: is STUN over TLS, which this program does "
       "not speak; use stun:HOST[:PORT] or HOST[:PORT]"},
      // The first wrong argument is the one named.
      {{"--bogus", "--server", "bad"}, "unknown option '--bogus'"},
      {{"--server", "bad:", "--bogus"},
       "invalid server 'bad:': invalid port; expected HOST[:PORT], for example "
       "stun.example.net:3478 or [2001:db8::1]"},
      {{"-vx", "--bogus"}, "unknown option '-x'"},
      {{"-v", "--classic", "--pair"}, "--classic and --pair cannot be used together"},
      {{"--lifetime", "--pair", "--classic"}, "--lifetime and --pair cannot be used together"},
      // Checks of the whole line come after every argument was read.
      // An option of one mode names that mode, whichever mode was chosen.
      {{"--report", "--report", "--peer", "x"}, "--peer needs --pair"},
      {{"--check-servers", "--peer", "x"}, "--peer needs --pair"},
      {{"--max", "30"}, "--max needs --lifetime"},
      {{"--lifetime", "--timeout-pair", "5"}, "--timeout-pair needs --pair"},
      {{"--timeout-pair", "5"}, "--timeout-pair needs --pair"},
      {{"--lifetime", "--try-mapping"}, "--lifetime and --try-mapping cannot be used together"},
      {{"--pair", "--max", "60"}, "--max needs --lifetime"},
      // The first option the mode has no use for, as typed.
      {{"--check-servers", "-q", "--max", "20"}, "--check-servers and -q cannot be used together"},
      {{"--max", "20", "--check-servers", "--quiet"}, "--max needs --lifetime"},
      {{"--try-mapping", "--no-router", "--classic"},
       "--classic and --try-mapping cannot be used together"},
      {{"--no-router", "--try-mapping"},
       "--try-mapping needs the router part, which --no-router turns off"},
      {{"--bogus", "--classic", "--no-router"}, "unknown option '--bogus'"},
      {{"-"}, "unexpected argument '-': servers are given with --server HOST:PORT"},
      {{"--", "--json"}, "unexpected argument '--json': servers are given with --server HOST:PORT"},
      {{"--", "--"}, "unexpected argument '--': servers are given with --server HOST:PORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const Arguments parsed = parseArguments(c.args);
    EXPECT_EQ(parsed.action, Action::Invalid);
    EXPECT_EQ(problemOf(parsed), c.problem);
  }
}

// Help and the version end the reading: what follows them is not looked at.
TEST(ConsoleArguments, HelpAndVersionEndTheReading) {
  struct Case {
    std::vector<std::string> args;
    Action action;
  };
  const Case cases[] = {
      {{"-vh", "--bogus"}, Action::Help},
      {{"--help", "--classic", "--no-router"}, Action::Help},
      {{"--version", "--timeout"}, Action::Version},
      {{"--json", "-V", "stray"}, Action::Version},
      {{"--timeout", "--help"}, Action::Invalid},  // a value, not the option
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const Arguments parsed = parseArguments(c.args);
    EXPECT_EQ(parsed.action, c.action) << problemOf(parsed);
  }
}

// A name or letter listed twice would leave the later row unreachable; a row that did two things,
// or none, would be read as only one of them.
TEST(ConsoleArguments, EachOptionIsOneRowThatDoesOneThing) {
  std::set<std::string> names;
  std::set<char> letters;
  for (const Option& option : consoleOptions()) {
    ASSERT_FALSE(option.names.empty());
    SCOPED_TRACE(option.names.front());
    for (const std::string& name : option.names) {
      EXPECT_EQ(name.rfind("--", 0), 0u);
      EXPECT_EQ(name.find('='), std::string::npos);
      EXPECT_TRUE(names.insert(name).second);
    }
    if (option.letter != 0) {
      EXPECT_TRUE(letters.insert(option.letter).second);
      EXPECT_FALSE(option.takesValue());  // letters go together, so none can take a value
    }
    EXPECT_EQ(
        int(option.action.has_value()) + int(option.mode.has_value()) + int(option.set != nullptr),
        1);
    if (option.takesValue()) {
      EXPECT_NE(option.set, nullptr);  // a value is for setting something
    }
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

// A script branches on the status, so the help lists each one, in each language, as an entry of
// its own: the number, two spaces, its meaning.
TEST(ConsoleArguments, HelpListsEveryExitStatus) {
  for (Language language : {Language::English, Language::Chinese, Language::TraditionalChinese}) {
    const std::string help = usageText(language);
    for (int status : {kExitVerdict, kExitUdpBlocked, kExitNoServer, kExitSocketFailed,
                       kExitNoDirectPath, kExitUsage, kExitBadPeerCode, kExitInterrupted}) {
      SCOPED_TRACE(status);
      const std::string entry = "\n  " + std::to_string(status) + "  ";
      EXPECT_NE(help.find(entry), std::string::npos);
    }
  }
}

TEST(ConsoleArguments, ReportCheckServersJsonAndTimeout) {
  const Arguments plain = parseArguments({});
  EXPECT_EQ(plain.mode, Mode::Report);  // the full diagnosis unless --classic says otherwise
  EXPECT_FALSE(plain.json);
  EXPECT_EQ(plain.run.window, kStunReplyTimeout);

  const Arguments report =
      parseArguments({"--report", "--json", "--timeout", "1.25", "--server", "127.0.0.1:3478"});
  EXPECT_EQ(report.action, Action::Detect);
  EXPECT_EQ(report.mode, Mode::Report);
  EXPECT_TRUE(report.json);
  EXPECT_EQ(report.run.window, std::chrono::milliseconds(1250));
  EXPECT_EQ(report.run.servers, std::vector<std::string>{"127.0.0.1:3478"});

  EXPECT_EQ(parseArguments({"--check-servers"}).mode, Mode::CheckServers);
  EXPECT_EQ(parseArguments({"--json"}).mode, Mode::Report);
  EXPECT_EQ(parseArguments({"--classic", "--json"}).mode, Mode::Classic);
  EXPECT_EQ(parseArguments({"--timeout=30"}).run.window, std::chrono::seconds(30));
  EXPECT_EQ(parseArguments({"--timeout=.5"}).run.window, std::chrono::milliseconds(500));
  EXPECT_EQ(parseArguments({"--timeout", "3"}).run.window, std::chrono::seconds(3));
  // Nine decimals reach the nanosecond; zeros past them change nothing, other digits cannot be
  // honoured. A tenth digit once counted as whole seconds: 2.5000000000 waited 25 s.
  EXPECT_EQ(parseArguments({"--timeout", "2.5000000000"}).run.window,
            std::chrono::milliseconds(2500));
  EXPECT_EQ(parseArguments({"--timeout", "0.05"}).run.window, std::chrono::milliseconds(50));
  EXPECT_EQ(parseArguments({"--timeout", "1.999999999"}).run.window,
            std::chrono::nanoseconds(1'999'999'999));

  for (const char* bad : {"0",
                          "0.0",
                          "-1",
                          "30.01",
                          "31",
                          "1e3",
                          "inf",
                          "nan",
                          "",
                          ".",
                          "1.2.3",
                          "0x10",
                          "2 s",
                          "99999999999999",
                          "2.0000000001",
                          "0.0000000001",
                          "0.049999999",
                          "0.001",
                          "0.000000001",
                          "30.0000000001",
                          "1.123456789.5",
                          "1.5."}) {
    SCOPED_TRACE(bad);
    const Arguments parsed = parseArguments({"--timeout", bad});
    EXPECT_EQ(parsed.action, Action::Invalid);
    EXPECT_NE(problemOf(parsed).find("invalid timeout"), std::string::npos) << problemOf(parsed);
    EXPECT_EQ(problemOf(parsed).find('\n'), std::string::npos);
  }
  EXPECT_NE(problemOf(parseArguments({"--timeout"})).find("--timeout needs a value"),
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
      {{"--no-router"}, false, false, nullptr},  // the default mode is the report
      {{"--try-mapping", "--json"}, true, true, nullptr},
      {{"--report", "--no-router"}, false, false, nullptr},
      {{"--no-router", "--json", "--report"}, false, false, nullptr},
      {{"--report", "--try-mapping"}, true, true, nullptr},
      {{"--try-mapping", "--report", "--json"}, true, true, nullptr},
      // Without the report they would be ignored, which a user would not notice.
      // No mode probes the router but the report and the pair test, so --no-router holds in each.
      {{"--classic", "--no-router"}, false, false, nullptr},
      {{"--json", "--no-router", "--check-servers"}, false, false, nullptr},
      {{"--lifetime", "--no-router"}, false, false, nullptr},
      {{"--check-servers", "--try-mapping"}, true, false, "--check-servers and --try-mapping"},
      {{"--report", "--try-mapping", "--no-router"}, true, false, "--no-router turns off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const Arguments parsed = parseArguments(c.args);
    if (c.problem) {
      EXPECT_EQ(parsed.action, Action::Invalid);
      EXPECT_NE(problemOf(parsed).find(c.problem), std::string::npos) << problemOf(parsed);
      continue;
    }
    EXPECT_EQ(parsed.action, Action::Detect) << problemOf(parsed);
    EXPECT_EQ(parsed.router, c.router);
    EXPECT_EQ(parsed.tryMapping, c.tryMapping);
  }
  EXPECT_TRUE(parseArguments({}).router);  // the report probes the router unless told not to
  EXPECT_TRUE(parseArguments({}).tcp);     // and measures TCP beside UDP
  EXPECT_FALSE(parseArguments({"--no-tcp"}).tcp);
}

TEST(ConsoleArguments, PairAndItsOptions) {
  struct Case {
    std::vector<std::string> args;
    const char* peer;     // null: none given
    long long windowMs;   // the pair window
    const char* problem;  // null: valid
  };
  const Case cases[] = {
      {{"--pair"}, nullptr, 30000, nullptr},
      {{"--pair", "--peer", "zn1abc", "--no-router"}, "zn1abc", 30000, nullptr},
      {{"--peer=zn1ab", "--pair", "--timeout-pair", "10.5"}, "zn1ab", 10500, nullptr},
      {{"--pair", "--timeout-pair=120"}, nullptr, 120000, nullptr},
      {{"--pair", "--timeout-pair", "0"}, nullptr, 0, "invalid --timeout-pair 0"},
      {{"--pair", "--timeout-pair", "121"}, nullptr, 0, "invalid --timeout-pair 121"},
      {{"--pair", "--peer"}, nullptr, 0, "--peer"},
      {{"--pair", "--try-mapping"}, nullptr, 0, "--pair and --try-mapping"},
      {{"--peer", "zn1ab"}, nullptr, 0, "--peer needs --pair"},
      {{"--pair", "--classic"}, nullptr, 0, "--pair and --classic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const Arguments parsed = parseArguments(c.args);
    if (c.problem) {
      EXPECT_EQ(parsed.action, Action::Invalid);
      EXPECT_NE(problemOf(parsed).find(c.problem), std::string::npos) << problemOf(parsed);
      continue;
    }
    ASSERT_EQ(parsed.action, Action::Detect) << problemOf(parsed);
    EXPECT_EQ(parsed.mode, Mode::Pair);
    EXPECT_EQ(parsed.peerCode.has_value(), c.peer != nullptr);
    if (c.peer) {
      EXPECT_EQ(*parsed.peerCode, c.peer);
    }
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(parsed.pairWindow).count(),
              c.windowMs);
  }
}

TEST(ConsoleArguments, ShortOptionsGoTogether) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    bool verbose;
    bool quiet;
    const char* problem;  // null: valid
  };
  const Case cases[] = {
      {{"-vq"}, Action::Detect, true, true, nullptr},
      {{"-qv"}, Action::Detect, true, true, nullptr},
      {{"-q", "--verbose"}, Action::Detect, true, true, nullptr},
      {{"--quiet"}, Action::Detect, false, true, nullptr},
      {{"-vv"}, Action::Detect, true, false, nullptr},
      {{"-V"}, Action::Version, false, false, nullptr},
      {{"-vV"}, Action::Version, true, false, nullptr},
      {{"-qh"}, Action::Help, false, true, nullptr},
      {{"-vx"}, Action::Invalid, false, false, "unknown option '-x'"},
      {{"-Q"}, Action::Invalid, false, false, "unknown option '-Q'"},
      {{"-"}, Action::Invalid, false, false, "unexpected argument '-'"},
      {{"-quiet"}, Action::Invalid, false, false, "unknown option '-u'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const Arguments parsed = parseArguments(c.args);
    EXPECT_EQ(parsed.action, c.action) << problemOf(parsed);
    if (c.problem) {
      EXPECT_NE(problemOf(parsed).find(c.problem), std::string::npos) << problemOf(parsed);
      continue;
    }
    EXPECT_EQ(parsed.verbose, c.verbose);
    EXPECT_EQ(parsed.quiet, c.quiet);
  }
}

// Two modes on one line would leave one of them ignored; the same one twice asks for nothing more.
TEST(ConsoleArguments, OneModeAtMost) {
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    const char* problem;  // null: valid
  };
  const Case cases[] = {
      {{}, Mode::Report, nullptr},
      {{"--report"}, Mode::Report, nullptr},
      {{"--classic"}, Mode::Classic, nullptr},
      {{"--classic", "--classic", "-q"}, Mode::Classic, nullptr},
      {{"--check-servers", "--json", "-q"},
       Mode::CheckServers,
       "--check-servers and -q cannot be used together"},
      {{"--check-servers", "--json"}, Mode::CheckServers, nullptr},
      {{"--report", "--check-servers"},
       Mode::Report,
       "--report and --check-servers cannot be used together"},
      {{"--check-servers", "--classic"}, Mode::Report, "--check-servers and --classic"},
      {{"--classic", "--report"}, Mode::Report, "--classic and --report"},
      {{"--classic", "--try-mapping"}, Mode::Report, "--classic and --try-mapping"},
      {{"--try-mapping", "--classic"}, Mode::Report, "--classic and --try-mapping"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front() + " " + c.args.back());
    const Arguments parsed = parseArguments(c.args);
    if (c.problem) {
      EXPECT_EQ(parsed.action, Action::Invalid);
      EXPECT_NE(problemOf(parsed).find(c.problem), std::string::npos) << problemOf(parsed);
      continue;
    }
    EXPECT_EQ(parsed.action, Action::Detect) << problemOf(parsed);
    EXPECT_EQ(parsed.mode, c.mode);
  }
}

TEST(ConsoleArguments, LifetimeAndItsLongestWait) {
  struct Case {
    std::vector<std::string> args;
    std::optional<int> max;
    const char* problem;  // null: valid
  };
  const Case cases[] = {
      {{"--lifetime"}, std::nullopt, nullptr},
      {{"--lifetime", "--max", "120", "--json"}, 120, nullptr},
      {{"--max=10", "--lifetime"}, 10, nullptr},
      {{"--lifetime", "--max", "3600"}, 3600, nullptr},
      {{"--lifetime", "--max", "9"}, std::nullopt, "--max 9: give whole seconds"},
      {{"--lifetime", "--max", "3601"}, std::nullopt, "--max 3601"},
      {{"--lifetime", "--max", "1e3"}, std::nullopt, "--max 1e3"},
      {{"--lifetime", "--max", "30.5"}, std::nullopt, "--max 30.5"},
      {{"--lifetime", "--max"}, std::nullopt, "--max"},
      {{"--max", "60"}, std::nullopt, "--max needs --lifetime"},
      {{"--classic", "--max", "60"}, std::nullopt, "--max needs --lifetime"},
      {{"--lifetime", "-q"}, std::nullopt, "--lifetime and -q"},
      {{"--lifetime", "--quiet"}, std::nullopt, "--lifetime and --quiet"},
      {{"--lifetime", "--check-servers"}, std::nullopt, "--lifetime and --check-servers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const Arguments parsed = parseArguments(c.args);
    if (c.problem) {
      EXPECT_EQ(parsed.action, Action::Invalid);
      EXPECT_NE(problemOf(parsed).find(c.problem), std::string::npos) << problemOf(parsed);
      continue;
    }
    EXPECT_EQ(parsed.action, Action::Detect) << problemOf(parsed);
    EXPECT_EQ(parsed.mode, Mode::Lifetime);
    EXPECT_EQ(parsed.maxSeconds, c.max);
  }
}

// A complaint found before --lang is read still speaks the language the line names.
TEST(ConsoleArguments, UsageErrorsSpeakTheLanguageOnTheLine) {
  struct Case {
    std::vector<std::string> args;
    std::optional<Language> language;  // none: the user's own setting
    const char* english;
    const char* chinese;
  };
  const Case cases[] = {
      {{"--bogus", "--lang", "zh"},
       Language::Chinese,
       "unknown option '--bogus'",
       "未知选项 '--bogus'"},
      {{"--server", "host:0", "--lang=en"},
       Language::English,
       "port 0 is not allowed",
       "不允许使用端口 0"},
      {{"--lang=zh", "--timeout", "x"}, Language::Chinese, "invalid timeout 'x'", "无效的超时 'x'"},
      // The last valid one counts; an invalid one is itself the error.
      {{"--lang", "en", "--lang", "zh", "-x"}, Language::Chinese, "'-x'", "'-x'"},
      {{"--lang", "fr", "-x"}, std::nullopt, "invalid language 'fr'", "无效的语言 'fr'"},
      {{"--lang", "de"}, std::nullopt, "invalid language 'de'", "无效的语言 'de'"},
      {{"--lang"}, std::nullopt, "--lang needs a value", "--lang 需要一个值"},
      // Past "--" nothing is an option, --lang included.
      {{"--", "--lang", "zh"}, std::nullopt, "unexpected argument '--lang'", "多余的参数"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const Arguments parsed = parseArguments(c.args);
    ASSERT_EQ(parsed.action, Action::Invalid);
    EXPECT_EQ(parsed.language, c.language);
    EXPECT_NE(problemOf(parsed, Language::English).find(c.english), std::string::npos)
        << problemOf(parsed, Language::English);
    EXPECT_NE(problemOf(parsed, Language::Chinese).find(c.chinese), std::string::npos)
        << problemOf(parsed, Language::Chinese);
  }
  for (Language language : {Language::English, Language::Chinese, Language::TraditionalChinese})
    EXPECT_EQ(usageText(language).find('\0'), std::string::npos);
  EXPECT_NE(usageText(Language::English), usageText(Language::Chinese));
  // A reader of Traditional Chinese gets the help in it, not the Simplified text.
  EXPECT_NE(usageText(Language::TraditionalChinese), usageText(Language::Chinese));
  EXPECT_NE(usageText(Language::TraditionalChinese).find("選項"), std::string::npos);
}

// --quiet keeps the line that both the classic log and the report frame with rules.
TEST(ConsoleArguments, QuietKeepsTheVerdictLine) {
  const std::string rule = "====================================";
  struct Case {
    std::vector<std::string> entries;  // as the run hands them over, CR LF inside
    const char* verdict;
  };
  const Case cases[] = {
      {{"🚀 开始", "[Test 1] 完成", "\r\n" + rule, "检测结果: Full Cone NAT (全锥型 NAT / NAT 1)",
        rule},
       "检测结果: Full Cone NAT (全锥型 NAT / NAT 1)"},
      {{"start", "\r\n" + rule + "\r\nResult: Symmetric NAT\r\n" + rule, "advice"},
       "Result: Symmetric NAT"},
      {{"🚀 开始", "正在连接公网 STUN 服务器...",
        "❌ 无法连接到任何 STUN 服务器，请检查网络防火墙。"},
       "❌ 无法连接到任何 STUN 服务器，请检查网络防火墙。"},
      {{"only line", "", "\r\n"}, "only line"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    for (const std::string& entry : c.entries) {
      for (std::string& line : splitLogLines(entry))
        lines.push_back(std::move(line));
    }
    EXPECT_EQ(verdictLineOf(lines), c.verdict);
  }
  EXPECT_EQ(splitLogLines("\r\na\r\nb"), (std::vector<std::string>{"", "a", "b"}));
}

}  // namespace
}  // namespace zelvo
