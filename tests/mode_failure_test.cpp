// Every mode that cannot start says so in the one shape: the outcome its exit code follows and
// the line that says why, in the words the console has always shown.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "detect/lifetime/lifetime_run.h"
#include "detect/pair/pair_session.h"
#include "detect/report/report_run.h"
#include "detect/servers/server_check.h"
#include "tests/wording_helpers.h"

namespace zelvo {
namespace {

// A local address that is refused before anything is sent or looked up.
template <typename Options>
Options unusableLocalAddress() {
  Options options;
  options.servers = {};
  options.localAddress = "no-port-given";
  return options;
}

ReportOptions reportOptions() {
  auto options = unusableLocalAddress<ReportOptions>();
  options.ipv6Servers = {};
  options.localAddresses = [] { return Result<std::vector<IpAddress>>(std::vector<IpAddress>{}); };
  options.ipv4Source = [] { return Result<IpAddress>(Error("no route in this test")); };
  return options;
}

TEST(ModeFailure, EveryModeThatCannotStartSaysWhyInOneShape) {
  const std::string why = "address no-port-given: missing port in address";
  struct Row {
    const char* mode;
    std::function<std::optional<ModeFailure>()> run;
    RunOutcome outcome;
    std::string english;
  };
  const std::vector<Row> rows = {
      {"report", [] { return runReport(reportOptions()).failure; }, RunOutcome::LocalAddressFailed,
       "local address: " + why},
      {"check-servers", [] { return checkServers(reportOptions()).failure; },
       RunOutcome::LocalAddressFailed, why},
      {"lifetime", [] { return runLifetime(unusableLocalAddress<LifetimeOptions>()).failure; },
       RunOutcome::LocalAddressFailed, why},
      {"pair", [] { return preparePair(reportOptions()).failure; }, RunOutcome::LocalAddressFailed,
       "the test socket could not be opened: " + why},
  };
  for (const Row& row : rows) {
    const std::optional<ModeFailure> failure = row.run();
    ASSERT_TRUE(failure) << row.mode;
    EXPECT_EQ(failure->outcome, row.outcome) << row.mode;
    EXPECT_EQ(test::english(failure->message), row.english) << row.mode;
  }
}

}  // namespace
}  // namespace zelvo
