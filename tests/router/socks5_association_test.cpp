// The SOCKS5 association against a scripted proxy on loopback: each way a proxy can fail to give
// a relay comes back as the one message that names it, before the deadline; and a socket bound
// while datagrams go through the proxy wraps what it sends and reads only the relay's whole,
// well-formed datagrams.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "detect/net/datagram_proxy.h"
#include "detect/net/socks5_association.h"
#include "detect/net/socks5_codec.h"
#include "detect/net/udp_socket.h"
#include "tests/router/fake_router.h"
#include "tests/wording_helpers.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using test::FakeSocksServer;
using test::Payload;
using test::socksCommandReply;
using test::SocksStep;

ProxyUrl urlOf(std::optional<std::string> user = std::nullopt, std::string password = {}) {
  ProxyUrl url;
  url.host = "127.0.0.1";
  url.port = 1080;
  url.user = std::move(user);
  url.password = std::move(password);
  return url;
}

const SocksStep kNoLogin{.read = 3, .send = {5, 0}};
const SocksStep kAssociateAsked{.read = 10};

struct FailureCase {
  const char* what;
  std::vector<SocksStep> steps;
  ProxyUrl url;
  MessageId failure;
};

TEST(Socks5Association, NamesWhatTheProxyDidInsteadOfGivingARelay) {
  const Endpoint none{IpAddress::v4({0, 0, 0, 0}), 0};
  SocksStep noUdp = kAssociateAsked;
  noUdp.send = socksCommandReply(7, none);
  SocksStep refused = kAssociateAsked;
  refused.send = socksCommandReply(2, none);
  const std::vector<FailureCase> cases = {
      {"no UDP (reply 7)", {kNoLogin, noUdp}, urlOf(), MessageId::ProxyNoUdpRelay},
      {"not allowed (reply 2)", {kNoLogin, refused}, urlOf(), MessageId::ProxyRefusedAssociate},
      {"login refused",
       {{.read = 4, .send = {5, 2}}, {.read = 6, .send = {1, 1}}},
       urlOf("u", "pw"),
       MessageId::ProxyLoginRefused},
      {"no method", {{.read = 3, .send = {5, 0xff}}}, urlOf(), MessageId::ProxyNoMethod},
      {"a password asked for, none offered",
       {{.read = 3, .send = {5, 2}}},
       urlOf(),
       MessageId::ProxyMalformed},
      {"closed", {{.read = 3, .close = true}}, urlOf(), MessageId::ProxyControlClosed},
      {"closed after the method",
       {kNoLogin, {.read = 10, .close = true}},
       urlOf(),
       MessageId::ProxyControlClosed},
      {"SOCKS4 answer", {{.read = 3, .send = {0, 90}}}, urlOf(), MessageId::ProxyMalformed},
      {"stalls", {kNoLogin, {.read = 10, .stall = true}}, urlOf(), MessageId::ProxyTimedOut},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSocksServer proxy(c.steps);
    const auto opening = Socks5Association::open(proxy.endpoint(), c.url, Clock::now() + 300ms);
    EXPECT_FALSE(opening.association);
    ASSERT_TRUE(opening.failure);
    EXPECT_EQ(opening.failure->id(), c.failure);
  }
}

TEST(Socks5Association, ANoProxyThereIsCannotConnect) {
  Endpoint gone;
  {
    FakeSocksServer proxy({});
    gone = proxy.endpoint();
  }
  const auto opening = Socks5Association::open(gone, urlOf(), Clock::now() + 1s);
  ASSERT_TRUE(opening.failure);
  EXPECT_EQ(opening.failure->id(), MessageId::ProxyCannotConnect);
}

TEST(Socks5Association, LogsInAndTakesTheRelay) {
  SocksStep associate = kAssociateAsked;
  associate.send = socksCommandReply(0, {IpAddress::v4({0, 0, 0, 0}), 40000});
  FakeSocksServer proxy({{.read = 4, .send = {5, 2}}, {.read = 6, .send = {1, 0}}, associate});
  const auto opening =
      Socks5Association::open(proxy.endpoint(), urlOf("u", "pw"), Clock::now() + 2s);
  ASSERT_TRUE(opening.association);
  // An unspecified relay address is the proxy's own.
  EXPECT_EQ(opening.association->relay().text(), "127.0.0.1:40000");
  const auto sent = proxy.received();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Payload{5, 2, 0, 2, 1, 1, 'u', 2, 'p', 'w', 5, 3, 0, 1, 0, 0, 0, 0, 0, 0}));
}

// A relay named by a domain name is at the proxy's address, on the port the reply gives it.
TEST(Socks5Association, ARelayNamedByANameIsAtTheProxysAddressOnItsPort) {
  SocksStep associate = kAssociateAsked;
  associate.send = {5, 0, 0, 3, 5, 'r', 'e', 'l', 'a', 'y', 0x9c, 0x41};
  FakeSocksServer proxy({kNoLogin, associate});
  const auto opening = Socks5Association::open(proxy.endpoint(), urlOf(), Clock::now() + 2s);
  ASSERT_TRUE(opening.association) << test::english(opening.failure);
  EXPECT_EQ(opening.association->relay().text(), "127.0.0.1:40001");
}

// A proxy that takes a while over each relay: sockets bound one after another with one deadline
// stop waiting at it together, where each waiting a window of its own would add them up. The
// proxy's delay is a floor on each relay's time, so how many can be had by then is certain.
TEST(Socks5Relay, SocketsBoundWithOneDeadlineShareItAgainstASlowProxy) {
  const Endpoint loopback{IpAddress::v4({127, 0, 0, 1}), 0};
  SocksStep associate = kAssociateAsked;
  associate.send = socksCommandReply(0, {IpAddress::v4({127, 0, 0, 1}), 40000});
  associate.delay = 250ms;
  FakeSocksServer proxy({kNoLogin, associate});
  routeDatagramsThrough(DatagramProxy{urlOf(), proxy.endpoint(), 5s, openSocks5Relay});
  const Deadline shared = Clock::now() + 600ms;
  std::vector<bool> bound;
  for (int i = 0; i < 4; ++i)
    bound.push_back(UdpSocket::bind(loopback, shared).ok());
  routeDatagramsThrough(std::nullopt);
  EXPECT_TRUE(bound.front());
  EXPECT_LE(std::count(bound.begin(), bound.end(), true), 2);
  EXPECT_FALSE(bound.back());
}

// A relay opener that counts: how many openings were under way at once, and how many of the
// relays it gave are closed again. Each opening waits for `side` of them to be under way (or for
// its deadline), so they meet only if they were started side by side.
struct Openings {
  std::mutex lock;
  std::condition_variable changed;
  int underWay = 0;
  int mostAtOnce = 0;
  int started = 0;
  int side = 1;
  bool fail = false;
  std::atomic<int> closed{0};
};
Openings openings;

class CountedRelay : public DatagramRelay {
 public:
  ~CountedRelay() override { ++openings.closed; }
  const Endpoint& relay() const override { return at_; }
  std::vector<std::uint8_t> wrap(const Endpoint&, std::span<const std::uint8_t> p) const override {
    return {p.begin(), p.end()};
  }
  std::optional<std::vector<std::uint8_t>> wrapToName(
      std::string_view, std::uint16_t, std::span<const std::uint8_t>) const override {
    return std::nullopt;
  }
  std::optional<Unwrapped> unwrap(std::span<const std::uint8_t>) const override {
    return std::nullopt;
  }

 private:
  Endpoint at_{IpAddress::v4({127, 0, 0, 1}), 9};
};

std::unique_ptr<DatagramRelay> countedOpen(const DatagramProxy&, Deadline deadline) {
  std::unique_lock hold(openings.lock);
  ++openings.started;
  ++openings.underWay;
  openings.mostAtOnce = std::max(openings.mostAtOnce, openings.underWay);
  openings.changed.notify_all();
  openings.changed.wait_until(hold, deadline, [] { return openings.mostAtOnce >= openings.side; });
  --openings.underWay;
  if (openings.fail)
    return nullptr;
  return std::make_unique<CountedRelay>();
}

void resetOpenings(int side, bool fail) {
  const std::lock_guard hold(openings.lock);
  openings.underWay = openings.mostAtOnce = openings.started = 0;
  openings.side = side;
  openings.fail = fail;
  openings.closed = 0;
}

// The sockets a part is about to bind get relays opened side by side before it starts, and only
// they: a socket bound on another thread opens its own. Those no socket took close with the
// preparation, the ones taken live with their sockets; a failed preparation leaves each socket to
// open (and fail) on its own.
TEST(Socks5Relay, RelaysPreparedSideBySideGoToTheSocketsBoundNext) {
  const Endpoint loopback{IpAddress::v4({127, 0, 0, 1}), 0};
  EXPECT_EQ(prepareRelays(3, Clock::now() + 5s).waiting(), 0u);  // no proxy: nothing opened

  resetOpenings(3, false);
  routeDatagramsThrough(
      DatagramProxy{urlOf(), {IpAddress::v4({127, 0, 0, 1}), 1080}, 5s, countedOpen});
  std::vector<UdpSocket> sockets;
  {
    const PreparedRelays prepared = prepareRelays(3, Clock::now() + 5s);
    EXPECT_EQ(prepared.waiting(), 3u);
    EXPECT_EQ(openings.mostAtOnce, 3);
    // Another part binding on its own thread meanwhile opens its own relay.
    std::thread([&sockets, &loopback] {
      sockets.push_back(std::move(UdpSocket::bind(loopback).value()));
    }).join();
    EXPECT_EQ(prepared.waiting(), 3u);
    EXPECT_EQ(openings.started, 4);
    for (int i = 0; i < 2; ++i)
      sockets.push_back(std::move(UdpSocket::bind(loopback).value()));
    EXPECT_EQ(prepared.waiting(), 1u);
    EXPECT_EQ(openings.started, 4);  // the sockets took prepared relays, opening none of their own
  }
  EXPECT_EQ(openings.closed, 1);
  sockets.clear();
  EXPECT_EQ(openings.closed, 4);

  resetOpenings(1, true);
  {
    const PreparedRelays prepared = prepareRelays(2, Clock::now() + 5s);
    EXPECT_EQ(prepared.waiting(), 0u);
    EXPECT_FALSE(UdpSocket::bind(loopback));
    EXPECT_EQ(openings.started, 3);
  }
  routeDatagramsThrough(std::nullopt);
}

Payload wrapped(const Endpoint& from, Payload payload, std::uint8_t fragment = 0) {
  Payload p = socks5::wrapDatagram(from, payload);
  p[2] = fragment;
  return p;
}

TEST(Socks5Relay, ASocketWrapsWhatItSendsAndReadsOnlyTheRelaysWholeDatagrams) {
  const Endpoint loopback{IpAddress::v4({127, 0, 0, 1}), 0};
  UdpSocket relay = std::move(UdpSocket::bind(loopback).value());
  UdpSocket stranger = std::move(UdpSocket::bind(loopback).value());
  Endpoint relayAt = *relay.localEndpoint();
  relayAt.address = relayAt.address.unmapped();
  SocksStep associate = kAssociateAsked;
  associate.send = socksCommandReply(0, relayAt);
  FakeSocksServer proxy({kNoLogin, associate});

  routeDatagramsThrough(DatagramProxy{urlOf(), proxy.endpoint(), 2s, openSocks5Relay});
  auto bound = UdpSocket::bind(loopback);
  routeDatagramsThrough(std::nullopt);
  ASSERT_TRUE(bound) << bound.error().message();
  UdpSocket& client = *bound;
  Endpoint clientAt = *client.localEndpoint();
  clientAt.address = clientAt.address.unmapped();

  const Endpoint server{IpAddress::v4({198, 51, 100, 10}), 3478};
  ASSERT_FALSE(client.sendTo(server, Payload{1, 2, 3}).failed());
  std::array<std::uint8_t, 256> buffer{};
  relay.setDeadline(Clock::now() + 2s);
  const auto atRelay = relay.receiveFrom(buffer);
  ASSERT_TRUE(atRelay);
  EXPECT_EQ(Payload(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(atRelay->size)),
            wrapped(server, {1, 2, 3}));

  // Dropped unread: a datagram from anyone but the relay, a fragment, a broken header.
  ASSERT_FALSE(stranger.sendTo(clientAt, wrapped(server, {7})).failed());
  ASSERT_FALSE(relay.sendTo(clientAt, wrapped(server, {7}, 1)).failed());
  ASSERT_FALSE(relay.sendTo(clientAt, Payload{0, 0, 0, 9, 1}).failed());
  ASSERT_FALSE(relay.sendTo(clientAt, wrapped(server, {9, 8})).failed());
  client.setDeadline(Clock::now() + 2s);
  const auto got = client.receiveFrom(buffer);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(got->from, server);
  EXPECT_EQ(Payload(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got->size)),
            (Payload{9, 8}));

  // With only what must be dropped, the wait ends at its deadline with nothing.
  ASSERT_FALSE(relay.sendTo(clientAt, wrapped(server, {7}, 2)).failed());
  client.setDeadline(Clock::now() + 200ms);
  const auto nothing = client.receiveFrom(buffer);
  ASSERT_FALSE(nothing);
  EXPECT_TRUE(nothing.error().timedOut());
}

}  // namespace
}  // namespace zelvo
