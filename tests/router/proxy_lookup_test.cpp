// The servers' names through a socks5h:// proxy, against a scripted proxy and a relay on
// loopback: the name leaves in the relay's header, never for a local resolver, and the address
// the relay says the server's answer came from is the server's.
#include <gtest/gtest.h>

#include <array>
#include <future>
#include <string>
#include <vector>

#include "detect/net/datagram_proxy.h"
#include "detect/net/socks5_association.h"
#include "detect/net/socks5_codec.h"
#include "detect/net/udp_socket.h"
#include "detect/servers/proxy_lookup.h"
#include "tests/router/fake_router.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using test::FakeSocksServer;
using test::Payload;
using test::SocksStep;

// A name none of the test machine's resolvers can know: only the proxy could.
const std::string kName = "stun.only-the-proxy.zelvo.test";

// A relay socket on loopback, and the scripted proxy that names it, as the run's route.
class ProxyLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    relayAt_ = *relay_.localEndpoint();
    relayAt_.address = relayAt_.address.unmapped();
    proxy_ = std::make_unique<FakeSocksServer>(std::vector<SocksStep>{
        {.read = 3, .send = {5, 0}}, {.read = 10, .send = test::socksCommandReply(0, relayAt_)}});
    ProxyUrl url;
    url.proxyResolves = true;
    url.host = "127.0.0.1";
    url.port = proxy_->endpoint().port;
    routeDatagramsThrough(DatagramProxy{url, proxy_->endpoint(), 2s, openSocks5Relay});
  }
  void TearDown() override { routeDatagramsThrough(std::nullopt); }

  // The next datagram at the relay: who sent it and its bytes.
  std::pair<Endpoint, Payload> atRelay(std::chrono::milliseconds within = 2s) {
    std::array<std::uint8_t, 1024> buffer{};
    relay_.setDeadline(Clock::now() + within);
    const auto got = relay_.receiveFrom(buffer);
    if (!got)
      return {};
    return {got->from, Payload(buffer.begin(), buffer.begin() + got->size)};
  }

  // A Binding success response to the request at `header` bytes into `asked`, as if from `from`,
  // with the transaction ID changed when `otherId`.
  void answer(const Endpoint& client, const Payload& asked, std::size_t header,
              const Endpoint& from, bool otherId = false) {
    Payload response{0x01, 0x01, 0, 0, 0x21, 0x12, 0xa4, 0x42};
    response.insert(response.end(), asked.begin() + header + 8, asked.begin() + header + 20);
    if (otherId)
      response.back() ^= 0xff;
    ASSERT_FALSE(relay_.sendTo(client, socks5::wrapDatagram(from, response)).failed());
  }

  UdpSocket relay_ = std::move(UdpSocket::bind({IpAddress::v4({127, 0, 0, 1}), 0}).value());
  Endpoint relayAt_;
  std::unique_ptr<FakeSocksServer> proxy_;
};

TEST_F(ProxyLookupTest, TheNameGoesInTheRelaysHeaderAndTheAnswersSenderIsTheServer) {
  const Endpoint server{IpAddress::v4({198, 51, 100, 10}), 3478};
  const Endpoint stranger{IpAddress::v4({198, 51, 100, 99}), 3478};
  const struct {
    ProxyLookupFamily family;
    bool found;
  } cases[] = {{ProxyLookupFamily::Any, true}, {ProxyLookupFamily::Ipv6Only, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.found ? "any family" : "IPv6 only");
    const NameLookup lookup = lookupThroughProxy("127.0.0.1:0", 2s, c.family);
    auto found = std::async(std::launch::async, [&] { return lookup(kName + ":3478"); });
    const auto [client, asked] = atRelay();
    Payload header{0, 0, 0, 3, static_cast<std::uint8_t>(kName.size())};
    header.insert(header.end(), kName.begin(), kName.end());
    header.insert(header.end(), {0x0d, 0x96});
    ASSERT_GE(asked.size(), header.size() + 20);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), asked.begin()));
    // Another transaction's answer is not the name's.
    answer(client, asked, header.size(), stranger, true);
    answer(client, asked, header.size(), server);
    const auto endpoints = found.get();
    if (c.found) {
      ASSERT_TRUE(endpoints) << endpoints.error().message();
      EXPECT_EQ(*endpoints, std::vector<Endpoint>{server});
    } else {
      ASSERT_FALSE(endpoints);
      EXPECT_NE(endpoints.error().message().find("over IPv4"), std::string::npos);
    }
  }
}

TEST_F(ProxyLookupTest, ASilentServerTimesOutAfterItsCopies) {
  const NameLookup lookup = lookupThroughProxy("127.0.0.1:0", 300ms);
  auto found = std::async(std::launch::async, [&] { return lookup(kName + ":3478"); });
  std::size_t copies = 0;
  while (!atRelay(500ms).second.empty())
    ++copies;
  const auto endpoints = found.get();
  ASSERT_FALSE(endpoints);
  EXPECT_TRUE(endpoints.error().timedOut()) << endpoints.error().message();
  EXPECT_GT(copies, 1u);
}

// Without a relay the lookup gives up at once: it never falls back to this computer's resolver.
TEST(ProxyLookup, WithoutARelayNothingIsAsked) {
  routeDatagramsThrough(std::nullopt);
  const auto endpoints = lookupThroughProxy("127.0.0.1:0", 2s)("localhost:3478");
  ASSERT_FALSE(endpoints);
  EXPECT_NE(endpoints.error().message().find("no proxy"), std::string::npos);
}

}  // namespace
}  // namespace zelvo
