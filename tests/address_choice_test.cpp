// Which resolver answer a server is sent to, against routes the test decides: an IPv6-only host
// behind NAT64 and DNS64 gets the real IPv4 address first, which it cannot send to.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "detect/net/address_choice.h"
#include "detect/net/name_resolution.h"
#include "detect/net/udp_socket.h"
#include "tests/address_text.h"

namespace zelvo {
namespace {

using test::ip;

struct ChoiceCase {
  const char* what;
  std::vector<std::string> answers;
  std::set<std::string> routed;  // the addresses this host has a route toward
  std::optional<std::string> chosen;
};

TEST(ChooseSendableAddress, PrefersIPv4WhereItCanGoAndTheOtherFamilyWhereItCannot) {
  const ChoiceCase cases[] = {
      {"dual stack: the first IPv4, as always",
       {"2001:db8::1", "192.0.2.1", "192.0.2.2"},
       {"2001:db8::1", "192.0.2.1", "192.0.2.2"},
       "192.0.2.1"},
      {"IPv6-only behind NAT64: the DNS64 address",
       {"192.0.2.1", "2001:db8:64::c000:201"},
       {"2001:db8:64::c000:201"},
       "2001:db8:64::c000:201"},
      {"the first IPv6 address with a route, not merely the first",
       {"192.0.2.1", "fd00::1", "2001:db8::1"},
       {"2001:db8::1"},
       "2001:db8::1"},
      {"no route at all: the preferred one, whose send says why",
       {"2001:db8::1", "192.0.2.1"},
       {},
       "192.0.2.1"},
      {"one family only: taken without asking for routes", {"2001:db8::1"}, {}, "2001:db8::1"},
      {"IPv4 only, unrouted: still the first", {"192.0.2.1", "192.0.2.2"}, {}, "192.0.2.1"},
      {"loopback name: both routed, IPv4 first",
       {"::1", "127.0.0.1"},
       {"::1", "127.0.0.1"},
       "127.0.0.1"},
      {"nothing answered", {}, {}, std::nullopt},
  };
  for (const ChoiceCase& c : cases) {
    std::vector<IpAddress> answers;
    for (const std::string& a : c.answers)
      answers.push_back(ip(a));
    int asked = 0;
    const auto hasRoute = [&](const IpAddress& a) {
      ++asked;
      return c.routed.count(a.text()) != 0;
    };
    const auto chosen = chooseSendableAddress(answers, hasRoute);
    ASSERT_EQ(chosen.has_value(), c.chosen.has_value()) << c.what;
    if (chosen) {
      EXPECT_EQ(chosen->text(), *c.chosen) << c.what;
    }
    if (c.answers.size() < 2) {
      EXPECT_EQ(asked, 0) << c.what;
    }
  }
}

// glibc's AI_ADDRCONFIG would count loopback as no address at all; a host with nothing but
// loopback (where these tests also run) must still find its own name.
TEST(ResolveUdpEndpoint, LocalhostStillResolvesToLoopback) {
  auto endpoint = resolveUdpEndpoint("localhost:3478");
  ASSERT_TRUE(endpoint.ok()) << endpoint.error().message();
  const std::string text = endpoint->address.text();
  EXPECT_TRUE(text == "127.0.0.1" || text == "::1") << text;
  EXPECT_EQ(endpoint->port, 3478);
}

}  // namespace
}  // namespace zelvo
