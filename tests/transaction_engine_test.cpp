// What the engine notes about its sockets beyond the transactions it runs.
#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "detect/engine/transaction_engine.h"
#include "tests/fake_stun_server.h"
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

TEST(TransactionEngine, EveryRequestGetsItsSevenCopiesBeforeTheDeadline) {
  // One heard only on its seventh copy, and one started late in the window: each must have all
  // its copies out in time for an answer, however little of the window is left.
  test::FakeStunServer lossy([](const test::ReceivedRequest& r)
                                 -> std::vector<test::ScriptedReply> {
    if (static_cast<std::size_t>(r.index) + 1 < kStunCopies)
      return {};
    return {{test::Source::Primary, test::successFor(r, test::endpointOf({203, 0, 113, 9}, 4000))}};
  });
  test::FakeStunServer silent(test::never());
  auto socket = UdpSocket::bind(test::endpointOf({127, 0, 0, 1}, 0));
  ASSERT_TRUE(socket.ok());
  Pacer pacer;
  const Deadline start = Clock::now();
  TransactionEngine engine(start + 900ms, pacer);
  const std::size_t s = engine.addSocket(std::move(socket).value());
  const auto seventh = engine.request(s, lossy.primary(), false, false, "lossy");
  std::optional<TransactionEngine::Id> late;
  engine.schedule(start + 650ms,
                  [&] { late = engine.request(s, silent.primary(), false, false, "silent"); });
  EXPECT_FALSE(engine.run().failed());
  ASSERT_TRUE(engine.state(seventh).arrival.has_value());
  EXPECT_EQ(engine.copiesSent(seventh), kStunCopies);
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(engine.copiesSent(*late), kStunCopies) << "all its copies within the 250 ms left";
  EXPECT_EQ(silent.requests().size(), kStunCopies);
}

}  // namespace
}  // namespace zelvo
