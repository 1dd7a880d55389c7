// What the engine notes about its sockets beyond the transactions it runs.
#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "detect/engine/transaction_engine.h"
#include "tests/stun_bytes.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

TEST(TransactionEngine, NotesEveryDatagramASocketReceivesAnsweredOrNot) {
  // A late answer to a copy already answered matches no transaction, yet it crossed the NAT and
  // refreshed the mapping: whoever measures a silence must know it came.
  const Endpoint loopback = test::endpointOf({127, 0, 0, 1}, 0);
  auto listening = UdpSocket::bind(loopback);
  auto stranger = UdpSocket::bind(loopback);
  ASSERT_TRUE(listening.ok() && stranger.ok());
  auto at = listening->localEndpoint();
  ASSERT_TRUE(at.ok()) << at.error().message();

  Pacer pacer;
  TransactionEngine engine(Clock::now() + 20s, pacer);
  const std::size_t index = engine.addSocket(std::move(listening).value());
  EXPECT_FALSE(engine.lastReceivedOn(index).has_value());

  const Deadline before = Clock::now();
  const std::array<std::uint8_t, 4> junk{1, 2, 3, 4};
  const Error sent = stranger->sendTo(*at, junk);
  ASSERT_FALSE(sent.failed()) << sent.message();
  bool ran = false;
  engine.schedule(Clock::now() + 200ms, [&] { ran = true; });
  EXPECT_FALSE(engine.run().failed());
  EXPECT_TRUE(ran);
  ASSERT_TRUE(engine.lastReceivedOn(index).has_value());
  EXPECT_GE(*engine.lastReceivedOn(index), before);
}

}  // namespace
}  // namespace zelvo
