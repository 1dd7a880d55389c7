// The end of --check-servers: which servers each test can use, from what each one did.
#include <gtest/gtest.h>

#include "detect/servers/server_fitness.h"

namespace zelvo {
namespace {

TEST(ServerFitness, EachTestGetsTheServersThatDidWhatItNeeds) {
  const Endpoint other{IpAddress::v4({198, 51, 100, 11}), 3479};
  struct Case {
    const char* what;
    ServerCheck check;
    bool classic, filtering, lifetime;
  };
  // The four optionals are three-valued: {} leaves a result unproven, while false records that the
  // server was seen not to do it. Arguments follow the order changeIp, changePort, responsePort,
  // responseAddress.
  const auto checked = [&](bool reachable, bool alternate, std::optional<bool> ip,
                           std::optional<bool> port, std::optional<bool> responsePort,
                           std::optional<bool> responseAddress) {
    ServerCheck c;
    c.name = "s";
    c.reachable = reachable;
    if (alternate)
      c.alternate = other;
    c.changeIp = ip;
    c.changePort = port;
    c.responsePort = responsePort;
    c.responseAddress = responseAddress;
    return c;
  };
  // Classic needs only an answer and an alternate. Filtering also needs both changes true, so
  // changeIp true with changePort false stays out. Lifetime appears where responsePort or
  // responseAddress is true: "stund" has false and true and is listed, while false and false is
  // not.
  const Case cases[] = {
      {"silent", checked(false, false, {}, {}, {}, {}), false, false, false},
      {"no other address", checked(true, false, {}, {}, false, false), false, false, false},
      {"an honest RFC 5780 server", checked(true, true, true, true, true, {}), true, true, true},
      {"stund", checked(true, true, true, true, false, true), true, true, true},
      // Behind a filtering NAT the change answers may not arrive: not proven, so not listed.
      {"changes unheard", checked(true, true, {}, {}, {}, {}), true, false, false},
      {"answers from the wrong port", checked(true, true, true, false, {}, {}), true, false, false},
      {"answers the asker instead", checked(true, true, true, true, false, false), true, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each check is passed alone, so a list's size, 0 or 1, is the verdict for that row.
    const ServerFitness fitness = serverFitness({c.check});
    EXPECT_EQ(fitness.classic.size(), c.classic ? 1u : 0u);
    EXPECT_EQ(fitness.filtering.size(), c.filtering ? 1u : 0u);
    EXPECT_EQ(fitness.lifetime.size(), c.lifetime ? 1u : 0u);
  }
}

TEST(ServerFitness, ListsKeepTheCheckedOrder) {
  // Left at its defaults, which must not qualify for the classic list.
  ServerCheck silent;
  ServerCheck usable;
  usable.reachable = true;
  usable.alternate = Endpoint{IpAddress::v4({198, 51, 100, 11}), 3479};
  const ServerFitness fitness = serverFitness({usable, silent, usable});
  // The lists hold positions in the input, not names: skipping index 1 leaves 0 and 2, and the
  // repeated check is kept twice.
  EXPECT_EQ(fitness.classic, (std::vector<std::size_t>{0, 2}));
}

}  // namespace
}  // namespace zelvo
