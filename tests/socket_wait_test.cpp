// One wait over UDP sockets and a TCP stream together: whichever has something to read wakes it,
// and a stream that stays quiet does not.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "detect/net/socket_wait.h"
#include "tests/fake_stun_server.h"
#include "tests/router/fake_router.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::HttpBehaviour;

TEST(SocketWait, WakesForWhicheverSocketOfEitherKindHasSomethingToRead) {
  struct Case {
    const char* name;
    bool streamAnswered;                    // the stream's peer answers the request it was sent
    std::optional<std::size_t> datagramTo;  // the UDP socket a datagram is sent to
    std::optional<std::size_t> ready;       // the index the wait gives back; none: it times out
  };
  const Case cases[] = {
      {"an answer on the stream beside quiet datagram sockets", true, std::nullopt, 2},
      {"a datagram on the second socket beside a quiet stream", false, 1, 1},
      {"nothing anywhere", false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHttpServer server([&](const std::string&) {
      HttpBehaviour b;
      b.response = test::httpOk("ready");
      b.silent = !c.streamAnswered;
      return b;
    });
    auto stream = TcpStream::connect(server.endpoint(), Clock::now() + 2s);
    ASSERT_TRUE(stream.ok()) << stream.error().message();
    const std::string request = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_FALSE(stream
                     ->sendAll(std::span(reinterpret_cast<const std::uint8_t*>(request.data()),
                                         request.size()),
                               Clock::now() + 2s)
                     .failed());

    const Endpoint loopback{IpAddress::v4({127, 0, 0, 1}), 0};
    std::vector<UdpSocket> udp;
    udp.push_back(test::boundSocket(loopback));
    udp.push_back(test::boundSocket(loopback));
    if (c.datagramTo) {
      UdpSocket sender = test::boundSocket(loopback);
      const std::uint8_t byte = 7;
      ASSERT_FALSE(
          sender.sendTo(*udp[*c.datagramTo].localEndpoint(), std::span(&byte, 1)).failed());
    }

    const std::array<Waitable, 3> sockets{udp[0], udp[1], *stream};
    auto ready = waitForReadable(sockets, Clock::now() + 500ms);
    if (c.ready) {
      ASSERT_TRUE(ready.ok()) << ready.error().message();
      EXPECT_EQ(*ready, *c.ready);
    } else {
      EXPECT_FALSE(ready.ok());
    }
  }
}

// The NAT's TCP mapping is read from several connections out of one local port: each binds it
// again, and a wait on a connecting stream wakes with its outcome, made or refused.
TEST(SocketWait, ConnectsFromOneSharedLocalPortAndWakesForTheOutcome) {
  FakeHttpServer first([](const std::string&) { return HttpBehaviour{}; });
  FakeHttpServer second([](const std::string&) { return HttpBehaviour{}; });
  const Endpoint any{IpAddress::v4({127, 0, 0, 1}), 0};
  auto a = TcpStream::connectFrom(any, first.endpoint(), Clock::now() + 2s);
  ASSERT_TRUE(a.ok()) << a.error().message();
  const auto local = a->localEndpoint();
  ASSERT_TRUE(local.ok());

  auto b = TcpStream::startConnect(*local, second.endpoint());
  ASSERT_TRUE(b.ok()) << b.error().message();
  while (b->connecting()) {
    const std::array<Waitable, 1> sockets{*b};
    ASSERT_TRUE(waitForReadable(sockets, Clock::now() + 2s).ok());
    ASSERT_FALSE(b->finishConnect().failed());
  }
  EXPECT_EQ(b->localEndpoint()->port, local->port);

  // A port nobody listens on: the one the first server had, once it is gone.
  Endpoint closed;
  {
    FakeHttpServer gone([](const std::string&) { return HttpBehaviour{}; });
    closed = gone.endpoint();
  }
  auto refused = TcpStream::connectFrom(*local, closed, Clock::now() + 2s);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind(), ErrorKind::Refused) << refused.error().message();
}

}  // namespace
}  // namespace zelvo
