// The loop beneath the engine, with transports of the test's own: each hears only about its own
// sockets, and the loop keeps going while any of them is waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "detect/engine/poll_loop.h"
#include "tests/fake_stun_server.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// Sockets that stay open until one of them has been read once.
class ReadOnce : public Transport {
 public:
  explicit ReadOnce(std::size_t sockets) {
    for (std::size_t i = 0; i < sockets; ++i)
      sockets_.push_back(test::boundSocket({IpAddress::v4({127, 0, 0, 1}), 0}));
  }
  Endpoint endpoint(std::size_t i) const { return *sockets_[i].localEndpoint(); }

  void sendDue(Deadline) override {}
  std::optional<Deadline> nextDue() const override { return std::nullopt; }
  bool open() const override { return read.empty() && waiting; }
  void listSockets(std::vector<Waitable>& into) const override {
    for (const UdpSocket& s : sockets_)
      into.push_back(s);
  }
  void readable(std::size_t index) override {
    std::array<std::uint8_t, 16> buffer{};
    sockets_[index].setDeadline(Clock::now() + 100ms);
    if (sockets_[index].receiveFrom(buffer))
      read.push_back(index);
  }

  bool waiting = true;
  std::vector<std::size_t> read;

 private:
  std::vector<UdpSocket> sockets_;
};

TEST(PollLoop, TellsEachTransportOfItsOwnSocketOnly) {
  struct Case {
    const char* name;
    std::size_t transport, socket;  // where the datagram goes
  };
  const Case cases[] = {{"the first transport's only socket", 0, 0},
                        {"the second transport's first socket", 1, 0},
                        {"the second transport's last socket", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pacer pacer;
    PollLoop loop(Clock::now() + 5s, pacer);
    ReadOnce empty(0), first(1), second(2);
    empty.waiting = false;
    ReadOnce* transports[] = {&first, &second};
    loop.carry(empty);
    loop.carry(first);
    loop.carry(second);
    // Whichever transport is not sent to must not keep the loop going.
    transports[1 - c.transport]->waiting = false;

    UdpSocket sender = test::boundSocket({IpAddress::v4({127, 0, 0, 1}), 0});
    const std::uint8_t byte = 1;
    ASSERT_FALSE(
        sender.sendTo(transports[c.transport]->endpoint(c.socket), std::span(&byte, 1)).failed());
    const Deadline start = Clock::now();
    EXPECT_FALSE(loop.run().failed());
    EXPECT_LT(Clock::now() - start, 4s) << "ended by the read, not by the deadline";
    EXPECT_EQ(transports[c.transport]->read, std::vector<std::size_t>{c.socket});
    EXPECT_TRUE(transports[1 - c.transport]->read.empty());
    EXPECT_TRUE(empty.read.empty());
  }
}

// A run that learns some answers come over a slower path may wait longer for them, never less.
TEST(PollLoop, DeadlineMovesOnlyLater) {
  Pacer pacer;
  const Deadline start = Clock::now();
  PollLoop loop(start + 800ms, pacer);
  loop.extendTo(start + 1500ms);
  EXPECT_EQ(loop.end(), start + 1500ms);
  loop.extendTo(start + 900ms);
  EXPECT_EQ(loop.end(), start + 1500ms);
}

}  // namespace
}  // namespace zelvo
