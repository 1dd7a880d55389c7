// IPv4 literals on a host with no IPv4 route: sent through the NAT64 prefix DNS64 gives away,
// with a table for the host's routes and its resolver, in every mode that resolves its servers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "detect/ipv6/nat64_literals.h"
#include "detect/servers/discovery.h"
#include "tests/address_text.h"
#include "tests/fake_resolver.h"
#include "tests/wording_helpers.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

using test::ip;

// A host whose only IPv4 route is loopback's, behind a DNS64 that synthesizes into `prefix`
// (none: a resolver that synthesizes nothing). `asked` counts the lookups of ipv4only.arpa.
Nat64Route ipv6OnlyHost(const char* prefix, std::atomic<int>& asked) {
  Nat64Route route;
  route.hasRoute = [](const IpAddress& a) { return !a.isV4() || a.bytes()[0] == 127; };
  route.lookup = [prefix, &asked](const std::string& host) -> Result<std::vector<IpAddress>> {
    ++asked;
    EXPECT_EQ(host, kIpv4OnlyName);
    if (prefix == nullptr)
      return Error("lookup ipv4only.arpa: no address");
    const Nat64Prefix p{ip(prefix), 96};
    return std::vector<IpAddress>{p.synthesize(ip("192.0.0.170")), p.synthesize(ip("192.0.0.171"))};
  };
  return route;
}

TEST(Nat64Literals, OnlyAnIpv4LiteralWithNoRouteTowardItGoesThroughTheNat64Prefix) {
  const struct {
    const char* server;
    const char* prefix;  // what DNS64 synthesizes into, none for no DNS64
    const char* sentTo;
    bool prefixAsked;
    std::optional<MessageId> trace;  // none: nothing traced
  } cases[] = {
      {"198.51.100.10:3478", "2001:db8:64::", "[2001:db8:64::c633:640a]:3478", true,
       MessageId::TraceThroughNat64},
      {"198.51.100.10:3478", "64:ff9b::", "[64:ff9b::c633:640a]:3478", true,
       MessageId::TraceThroughNat64},
      // No DNS64: the literal stays, and sending to it says the network is unreachable.
      {"198.51.100.10:3478", nullptr, "198.51.100.10:3478", true,
       MessageId::TraceNoNat64ForLiteral},
      // A route of its own toward the address: nothing to synthesize, the resolver never asked.
      {"127.0.0.1:3478", "2001:db8:64::", "127.0.0.1:3478", false, std::nullopt},
      {"[2001:db8:3::10]:3478", "2001:db8:64::", "[2001:db8:3::10]:3478", false, std::nullopt},
      // A name is DNS64's to synthesize; what its lookup gave is sent to as it is.
      {"stun.example:3478", "2001:db8:64::", "198.51.100.20:3478", false, std::nullopt},
  };
  for (const auto& c : cases) {
    std::atomic<int> asked = 0;
    test::FakeResolver resolver;
    resolver.set("stun.example:3478", Endpoint{ip("198.51.100.20"), 3478});
    ServerListOptions options;
    options.servers = {c.server};
    options.lookup = resolver.lookup();
    options.nat64 = ipv6OnlyHost(c.prefix, asked);
    std::vector<Message> trace;
    options.trace = [&trace](const Message& line) { trace.push_back(line); };
    const std::vector<Resolved> resolved = resolveServers(options);
    ASSERT_EQ(resolved.size(), 1u) << c.server;
    EXPECT_EQ(resolved[0].name, c.server);
    EXPECT_EQ(resolved[0].endpoint.text(), c.sentTo) << c.server;
    EXPECT_EQ(asked > 0, c.prefixAsked) << c.server;
    if (!c.trace) {
      EXPECT_TRUE(trace.empty()) << c.server;
    } else {
      ASSERT_EQ(trace.size(), 1u) << c.server;
      EXPECT_EQ(trace[0].id(), c.trace) << c.server;
    }
  }
}

TEST(Nat64Literals, ThePrefixIsLookedUpOnceForEveryLiteralAndSaidOnTheTrace) {
  std::atomic<int> asked = 0;
  std::vector<NameResolution> names(2);
  names[0] = {"198.51.100.10:3478", Endpoint{ip("198.51.100.10"), 3478}};
  names[1] = {"203.0.113.5:19302", Endpoint{ip("203.0.113.5"), 19302}};
  std::vector<Message> trace;
  routeLiteralsThroughNat64(names, Clock::now() + 30s, ipv6OnlyHost("2001:db8:64::", asked),
                            [&trace](const Message& line) { trace.push_back(line); });
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(names[1].endpoint->text(), "[2001:db8:64::cb00:7105]:19302");
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(test::english(trace[0]),
            "198.51.100.10:3478: no IPv4 route toward it, so sent through NAT64 as "
            "[2001:db8:64::c633:640a]:3478");
}

// A resolver that never answers for ipv4only.arpa costs nothing past the window's deadline.
TEST(Nat64Literals, ASilentResolverLeavesTheLiteralAtTheDeadline) {
  std::atomic<int> asked = 0;
  Nat64Route route = ipv6OnlyHost("2001:db8:64::", asked);
  auto gate = std::make_shared<std::atomic<bool>>(false);
  route.lookup = [gate](const std::string&) -> Result<std::vector<IpAddress>> {
    while (!*gate)
      std::this_thread::sleep_for(5ms);
    return Error("late");
  };
  std::vector<NameResolution> names(1);
  names[0] = {"198.51.100.10:3478", Endpoint{ip("198.51.100.10"), 3478}};
  std::vector<Message> trace;
  const auto began = Clock::now();
  routeLiteralsThroughNat64(names, began + 100ms, route,
                            [&trace](const Message& line) { trace.push_back(line); });
  EXPECT_LT(Clock::now() - began, 2s);
  *gate = true;
  EXPECT_EQ(names[0].endpoint->text(), "198.51.100.10:3478");
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0].id(), MessageId::TraceNoNat64ForLiteral);
}

}  // namespace
}  // namespace zelvo
