// The pair code's TCP port learnt over one binding from the held port, against loopback servers:
// the port the server saw, and none from a server that refuses, closes or stays silent.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "detect/net/tcp_opening.h"
#include "detect/pair/tcp_port_choice.h"
#include "tests/router/fake_router.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using test::FakeStunTcpServer;
using test::StunTcpBehaviour;

// The binding leaves from the port the code will name, beside the socket that holds it (listening
// or not, as the platform allows); with no NAT on loopback the server sees that very port.
TEST(TcpPortLearning, TheServerSeesTheHeldPort) {
  FakeStunTcpServer server(StunTcpBehaviour::Answer);
  auto hold = TcpPortHold::bind(Endpoint{IpAddress::v4({0, 0, 0, 0}), 0});
  ASSERT_TRUE(hold) << hold.error().message();
  const std::optional<Endpoint> mapped = learnTcpMapping(hold->port(), server.endpoint(), 3s);
  ASSERT_TRUE(mapped.has_value());
  EXPECT_EQ(*mapped, (Endpoint{IpAddress::v4({127, 0, 0, 1}), hold->port()}));
  EXPECT_EQ(chooseTcpPort(hold->port(), mapped).port, hold->port());
}

TEST(TcpPortLearning, AServerWithoutTcpLeavesNone) {
  const struct {
    const char* name;
    std::optional<StunTcpBehaviour> how;  // none: nobody listens, as at stund
  } cases[] = {
      {"nobody listens", std::nullopt},
      {"closes unanswered", StunTcpBehaviour::CloseUnanswered},
      {"answers junk", StunTcpBehaviour::SendJunk},
      {"never answers", StunTcpBehaviour::Silent},
  };
  for (const auto& c : cases) {
    std::optional<FakeStunTcpServer> server;
    const Endpoint to = test::stunTcpTarget(c.how, server);
    auto hold = TcpPortHold::bind(Endpoint{IpAddress::v4({0, 0, 0, 0}), 0});
    ASSERT_TRUE(hold) << hold.error().message();
    const std::optional<Endpoint> mapped = learnTcpMapping(hold->port(), to, 700ms);
    EXPECT_FALSE(mapped.has_value()) << c.name;
    const TcpPortChoice choice = chooseTcpPort(hold->port(), mapped);
    EXPECT_EQ(choice.port, hold->port()) << c.name;
    EXPECT_FALSE(choice.learnt) << c.name;
  }
}

// A server that takes the connection in and never answers holds the code no longer than the
// caller's word to stop (the UDP binding's answer and a grace), not the whole window.
TEST(TcpPortLearning, ASilentServerEndsAtTheCallersStop) {
  FakeStunTcpServer silent(StunTcpBehaviour::Silent);
  auto hold = TcpPortHold::bind(Endpoint{IpAddress::v4({0, 0, 0, 0}), 0});
  ASSERT_TRUE(hold) << hold.error().message();
  std::atomic<bool> stop{false};
  const Deadline began = Clock::now();
  auto learning = std::async(std::launch::async, [&] {
    return learnTcpMapping(hold->port(), silent.endpoint(), 20s, &stop);
  });
  std::this_thread::sleep_for(200ms);
  stop = true;
  EXPECT_FALSE(learning.get().has_value());
  EXPECT_LT(Clock::now() - began, 5s);  // generous: what matters is that 20 s were not waited
}

}  // namespace
}  // namespace zelvo
