// The hard-NAT method's opener on loopback: its mappings' datagrams are signed for the peer, only
// the peer's signed check is answered, from the socket it reached, and every other socket is
// closed once the method hands that one on.
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "detect/base/secure_random.h"
#include "detect/pair/hard_nat.h"
#include "detect/stun/stun_datagram.h"
#include "detect/stun/stun_integrity.h"
#include "detect/stun/transaction_timing.h"

namespace zelvo {
namespace {

const IpAddress kLoopback = IpAddress::v4({127, 0, 0, 1});

PairCode randomCode(NatSummary nat) {
  PairCode code;
  EXPECT_FALSE(fillSecureRandom(code.session).failed());
  EXPECT_FALSE(fillSecureRandom(code.secret).failed());
  code.nat = nat;
  return code;
}

StunRequest signedRequest(const PairCode& from, const PairCode& to, const PairSecret& key) {
  StunRequest request;
  request.setType(kStunBindingRequest);
  EXPECT_FALSE(request.newTransactionId().failed());
  const std::string user = sessionText(to.session) + ":" + sessionText(from.session);
  request.addAttribute(kAttrUsername,
                       std::span(reinterpret_cast<const std::uint8_t*>(user.data()), user.size()));
  EXPECT_FALSE(addMessageIntegrity(request, key).failed());
  addFingerprint(request);
  return request;
}

struct Received {
  Endpoint from;
  std::vector<std::uint8_t> bytes;
};

std::optional<Received> receive(UdpSocket& socket) {
  std::array<std::uint8_t, kStunReceiveBufferSize> buffer{};
  auto got = socket.receiveFrom(buffer);
  if (!got)
    return std::nullopt;
  return Received{got->from, {buffer.begin(), buffer.begin() + got->size}};
}

TEST(HardNatOpener, AnswersThePeerFromTheMappingItReachedAndClosesTheRest) {
  const PairCode opener = randomCode(NatSummary::Symmetric);
  PairCode prober = randomCode(NatSummary::PortRestrictedCone);
  auto peer = UdpSocket::bind(Endpoint{kLoopback, 0});
  ASSERT_TRUE(peer);
  const Endpoint peerAt{kLoopback, peer->localEndpoint()->port};
  prober.candidates.push_back({CandidateKind::ServerReflexive, peerAt});
  CheckOptions options;
  options.own = opener;
  options.peer = prober;
  options.end = Clock::now() + std::chrono::seconds(20);
  peer->setDeadline(options.end);
  auto run = std::async(std::launch::async, [&] {
    return openHardNatMappings(Endpoint{kLoopback, 0}, options);
  });

  // One signed datagram from each mapping, signed with the prober's secret.
  std::set<std::uint16_t> ports;
  while (ports.size() < kHardNatMappings) {
    auto got = receive(*peer);
    ASSERT_TRUE(got) << "after " << ports.size();
    EXPECT_TRUE(verifyMessageIntegrity(got->bytes, prober.secret));
    ports.insert(got->from.port);
  }
  const Endpoint met{kLoopback, *ports.begin()}, other{kLoopback, *ports.rbegin()};
  // A check with the wrong key is not answered; the right one is, from the socket it reached.
  PairSecret wrong = opener.secret;
  wrong[0] ^= 1;
  ASSERT_FALSE(peer->sendTo(met, signedRequest(prober, opener, wrong).raw()).failed());
  const StunRequest check = signedRequest(prober, opener, opener.secret);
  ASSERT_FALSE(peer->sendTo(met, check.raw()).failed());
  auto answer = receive(*peer);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->from, met);
  EXPECT_TRUE(verifyMessageIntegrity(answer->bytes, opener.secret));
  const StunDatagram sorted = classifyStunDatagram(answer->bytes, false, [&](const StunMessage& m) {
    return m.transactionId == check.transactionId();
  });
  ASSERT_EQ(sorted.kind, StunDatagramKind::Ours) << "the answer is to the right check";

  HardNatRun result = run.get();
  EXPECT_EQ(result.record.mappings, kHardNatMappings);
  EXPECT_EQ(result.record.packetsSent, kHardNatMappings + 1);
  ASSERT_TRUE(result.record.met);
  EXPECT_EQ(*result.record.met, peerAt);
  ASSERT_TRUE(result.socket);
  EXPECT_EQ(result.socket->localEndpoint()->port, met.port);
  // Nothing listens on the mappings not met: their ports are free to take again.
  EXPECT_TRUE(UdpSocket::bind(other)) << "port " << other.port << " still held";
}

TEST(HardNatOpener, NoPublicEndpointInTheCodeOpensNothing) {
  CheckOptions options;
  options.own = randomCode(NatSummary::Symmetric);
  options.peer = randomCode(NatSummary::PortRestrictedCone);
  options.peer.candidates.push_back({CandidateKind::Host, Endpoint{kLoopback, 9}});
  options.end = Clock::now() + std::chrono::seconds(5);
  const HardNatRun run = openHardNatMappings(Endpoint{kLoopback, 0}, options);
  EXPECT_EQ(run.record.mappings, 0u);
  EXPECT_FALSE(run.socket);
  EXPECT_FALSE(run.record.met);
}

}  // namespace
}  // namespace zelvo
