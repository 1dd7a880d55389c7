// A name that resolves to several addresses: the report's discovery and --check-servers try each,
// in the resolver's order, within the one window, so a dead first address does not make a live
// server unreachable.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "detect/base/deadline.h"
#include "detect/servers/discovery.h"
#include "detect/servers/server_check.h"
#include "tests/fake_resolver.h"
#include "tests/fake_stun_server.h"

namespace zelvo {
namespace {

using test::FakeStunServer;
using test::ReceivedRequest;
using test::ScriptedReply;

// What the name resolves to, in order: 'd' a server that never answers, 'l' one that does.
struct Case {
  std::string addresses;
  bool reachable;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.addresses;
}

const Case kCases[] = {
    {"dl", true},   // the failure that was: only the dead first address was tried
    {"ddl", true},  // any later one counts
    {"ld", true},   // the first, when it answers
    {"dd", false},  // every address silent: unreachable, as before
};

class SeveralAddresses : public ::testing::TestWithParam<Case> {
 protected:
  FakeStunServer dead_{[](const ReceivedRequest&) { return std::vector<ScriptedReply>{}; }};
  FakeStunServer live_;
  test::FakeResolver names_;

  // The case's addresses as the resolver answers them, and the live one if any.
  std::vector<Endpoint> addresses() {
    std::vector<Endpoint> out;
    for (const char c : GetParam().addresses)
      out.push_back(c == 'l' ? live_.primary() : dead_.primary());
    return out;
  }
  void listOne(ServerListOptions& options) {
    names_.setAll("stun.test:3478", addresses());
    options.servers = {"stun.test:3478"};
    options.window = std::chrono::milliseconds(600);
    options.lookup = names_.lookup();
  }
};

TEST_P(SeveralAddresses, DiscoveryTriesEveryAddress) {
  ServerListOptions options;
  listOne(options);
  Pacer pacer;
  std::vector<NameResolution> names;
  const auto servers =
      discoverServers(options, Endpoint{IpAddress::v4({127, 0, 0, 1}), 0}, pacer, names);
  ASSERT_TRUE(servers) << servers.error().message();
  ASSERT_EQ(servers->size(), GetParam().reachable ? 1u : 0u);
  if (GetParam().reachable) {
    EXPECT_EQ((*servers)[0].name, "stun.test:3478");
    EXPECT_EQ((*servers)[0].endpoint, live_.primary())
        << "the address that answered is the one used";
  }
}

TEST_P(SeveralAddresses, CheckServersTriesEveryAddress) {
  ServerCheckOptions options;
  listOne(options);
  options.localAddress = "127.0.0.1:0";
  options.localAddresses = [] { return Result<std::vector<IpAddress>>(std::vector<IpAddress>{}); };
  const ServerChecks checks = checkServers(options);
  ASSERT_FALSE(checks.failure);
  ASSERT_EQ(checks.servers.size(), 1u);
  const ServerCheck& check = checks.servers[0];
  EXPECT_EQ(check.name, "stun.test:3478");
  EXPECT_EQ(check.reachable, GetParam().reachable);
  if (GetParam().reachable) {
    EXPECT_EQ(check.endpoint, live_.primary()) << "the address that answered is the one shown";
    // The changes are asked of the address that answered, which the fake server honours.
    EXPECT_EQ(check.changeIp, true);
    EXPECT_EQ(check.changePort, true);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SeveralAddresses, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.addresses; });

}  // namespace
}  // namespace zelvo
