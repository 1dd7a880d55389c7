// The check loop on loopback: two sides that hold each other's codes meet; a side with the wrong
// secret, and a stranger, are never answered.
#include <gtest/gtest.h>

#include <future>

#include "detect/base/secure_random.h"
#include "detect/net/socket_wait.h"
#include "detect/pair/pair_checks.h"
#include "detect/stun/stun_message.h"

namespace zelvo {
namespace {

const IpAddress kLoopback = IpAddress::v4({127, 0, 0, 1});

struct Side {
  UdpSocket socket;
  PairCode code;
};

Side openSide() {
  auto socket = UdpSocket::bind(Endpoint{kLoopback, 0});
  EXPECT_TRUE(socket) << socket.error().message();
  Side side{std::move(socket).value(), {}};
  EXPECT_FALSE(fillSecureRandom(side.code.session).failed());
  EXPECT_FALSE(fillSecureRandom(side.code.secret).failed());
  side.code.nat = NatSummary::PortRestrictedCone;
  side.code.candidates.push_back(
      {CandidateKind::Host, Endpoint{kLoopback, side.socket.localEndpoint()->port}});
  return side;
}

CheckRecord check(Side& self, const PairCode& peer, std::chrono::milliseconds window) {
  CheckOptions options;
  options.own = self.code;
  options.peer = peer;
  options.end = Clock::now() + window;
  self.socket.setDeadline(options.end + std::chrono::seconds(5));
  return runPairChecks(self.socket, options);
}

TEST(PairChecks, TwoSidesMeetAndMeasure) {
  Side a = openSide(), b = openSide();
  // Generous: under Wine on a loaded machine a turn of the loop can take a while.
  constexpr std::chrono::seconds kWindow{20};
  auto other = std::async(std::launch::async, [&] { return check(b, a.code, kWindow); });
  const CheckRecord ra = check(a, b.code, kWindow);
  const CheckRecord rb = other.get();
  for (const CheckRecord* r : {&ra, &rb}) {
    ASSERT_TRUE(r->pair);
    EXPECT_TRUE(r->peerRequestHeard && r->peerAnswerHeard);
    EXPECT_EQ(r->burstSent, kBurstPackets);
    EXPECT_GT(r->burstAnswered, 0u);
    EXPECT_LE(r->packetsSent, kMaxPairPackets);
  }
  EXPECT_EQ(ra.pair->endpoint, b.code.candidates[0].endpoint);
  ASSERT_TRUE(ra.seenAs);
  EXPECT_EQ(*ra.seenAs, a.code.candidates[0].endpoint);
}

TEST(PairChecks, WrongSecretAndStrangersGetNothing) {
  Side a = openSide(), b = openSide();
  PairCode forged = a.code;  // what b believes a's code to be: one bit of the secret off
  forged.secret[0] ^= 1;
  auto stranger = UdpSocket::bind(Endpoint{kLoopback, 0});
  ASSERT_TRUE(stranger);
  constexpr std::chrono::milliseconds kWindow{2500};
  auto other = std::async(std::launch::async, [&] { return check(b, forged, kWindow); });
  // A plain binding request, as any STUN client would send: a pair test is no STUN server.
  StunRequest probe;
  probe.setType(kStunBindingRequest);
  ASSERT_FALSE(probe.newTransactionId().failed());
  ASSERT_FALSE(stranger->sendTo(a.code.candidates[0].endpoint, probe.raw()).failed());
  const CheckRecord ra = check(a, b.code, kWindow);
  const CheckRecord rb = other.get();
  EXPECT_FALSE(ra.pair);
  EXPECT_FALSE(rb.pair);
  // b signs its checks with the secret it wrongly holds: a drops them, so b is never answered
  // and a never hears a check it could count.
  EXPECT_FALSE(rb.peerAnswerHeard);
  EXPECT_FALSE(ra.peerRequestHeard);
  const std::array<Waitable, 1> sockets{*stranger};
  EXPECT_FALSE(waitForReadable(sockets, Clock::now() + std::chrono::milliseconds(200)));
}

// Our own repeated checks never use the part of the budget that answers a late peer and carries
// the confirmation, and nothing at all goes past the bounds.
TEST(PairChecks, RepeatedChecksLeaveRoomForAnswersAndTheBurst) {
  struct Case {
    std::size_t toAddress, inRun;
    bool repeatedCheck, allowed;
  };
  const Case cases[] = {
      {0, 0, true, true},
      {kMaxPacketsPerAddress - kReservedForReplies - 1, 0, true, true},
      {kMaxPacketsPerAddress - kReservedForReplies, 0, true, false},
      {kMaxPacketsPerAddress - kReservedForReplies, 0, false, true},
      {kMaxPacketsPerAddress - 1, 0, false, true},
      {kMaxPacketsPerAddress, 0, false, false},
      {0, kMaxPairPackets - kReservedForReplies, true, false},
      {0, kMaxPairPackets - 1, false, true},
      {0, kMaxPairPackets, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withinPacketBudget(c.toAddress, c.inRun, c.repeatedCheck), c.allowed)
        << c.toAddress << " to the address, " << c.inRun << " in the run, "
        << (c.repeatedCheck ? "a repeated check" : "an answer or burst packet");
  }
}

}  // namespace
}  // namespace zelvo
