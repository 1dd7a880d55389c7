#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "detect/engine/stun_exchange.h"
#include "detect/text/wording.h"
#include "tests/fake_stun_server.h"

namespace zelvo {
namespace {

using test::Bytes;
using test::FakeStunServer;
using test::ReceivedRequest;
using test::ScriptedReply;
using test::Source;

using test::clientSocket;

const Endpoint kPublic = test::endpointOf({203, 0, 113, 9}, 40001);

TEST(StunExchange, SendsOneRequestOfTheRightFormAndReadsTheReply) {
  FakeStunServer server;
  UdpSocket socket = clientSocket();
  const std::uint16_t clientPort = socket.localEndpoint()->port;

  struct Case {
    bool changeIP, changePort;
    std::size_t size;
    Source from;
  };
  const Case cases[] = {{false, false, 20, Source::Primary},
                        {false, true, 28, Source::OtherPort},
                        {true, false, 28, Source::OtherAddress},
                        {true, true, 28, Source::OtherBoth}};
  for (const Case& c : cases) {
    auto reply = sendStunRequest(socket, server.primary(), c.changeIP, c.changePort);
    ASSERT_TRUE(reply.ok()) << reply.error().message();
    // The honest server reports what it saw: our own loopback endpoint.
    EXPECT_EQ(reply->mapped.text(), "127.0.0.1:" + std::to_string(clientPort));
    EXPECT_EQ(reply->responder.text(), server.address(c.from).text());
    EXPECT_FALSE(socket.deadline().has_value());

    const ReceivedRequest sent = server.requests().back();
    EXPECT_EQ(sent.raw.size(), c.size);
    EXPECT_EQ(sent.changeIP, c.changeIP);
    EXPECT_EQ(sent.changePort, c.changePort);
    EXPECT_EQ(sent.raw[0], 0x00);
    EXPECT_EQ(sent.raw[1], 0x01);
  }
  const auto sent = server.requests();
  ASSERT_EQ(sent.size(), 4u);
  for (std::size_t i = 1; i < sent.size(); ++i)
    EXPECT_NE(sent[i].id, sent[i - 1].id);
}

TEST(StunExchange, SkipsStrangersAndStaleRepliesThenTakesTheMatchingOne) {
  FakeStunServer server([](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    TransactionId other = r.id;
    other[0] ^= 0xff;
    const Endpoint decoy = test::endpointOf({198, 51, 100, 66}, 6666);
    return {{Source::OtherBoth,
             test::message(0x0101, other,
                           {test::attribute(kAttrMappedAddress, test::mappedValue(decoy))})},
            {Source::Primary, test::successFor(r, kPublic)}};
  });
  UdpSocket socket = clientSocket();
  auto reply = sendStunRequest(socket, server.primary(), false, false);
  ASSERT_TRUE(reply.ok()) << reply.error().message();
  EXPECT_EQ(reply->mapped.text(), "203.0.113.9:40001");
  EXPECT_EQ(reply->responder.text(), server.primary().text());
}

TEST(StunExchange, FailsOnTheReplyWhenItNamesNoAddress) {
  FakeStunServer server([&](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    return {{Source::Primary, test::message(0x0101, r.id)}};
  });
  UdpSocket socket = clientSocket();
  auto reply = sendStunRequest(socket, server.primary(), false, false);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().message(), "no mapped address");
  EXPECT_FALSE(socket.deadline().has_value());
  EXPECT_TRUE(socket.isOpen());
}

TEST(StunExchange, ALostRequestIsAnsweredThroughItsCopy) {
  // The first copy is lost; the second, with the same transaction ID, gets the answer.
  FakeStunServer server([](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    if (r.index == 0)
      return {};
    return {{Source::Primary, test::successFor(r, kPublic)}};
  });
  UdpSocket socket = clientSocket();
  auto reply = sendStunRequest(socket, server.primary(), false, false);
  ASSERT_TRUE(reply.ok()) << reply.error().message();
  EXPECT_EQ(reply->mapped.text(), "203.0.113.9:40001");
  EXPECT_EQ(reply->copiesSent, 2);
  const auto sent = server.requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].raw, sent[1].raw);
}

TEST(StunExchange, CopiesLeaveEvenlyAndLeaveTheLastAThirdOfTheWindow) {
  using std::chrono::milliseconds;
  struct Case {
    milliseconds window;
    std::size_t copy;
    milliseconds leaves;
  };
  const Case cases[] = {{milliseconds(2500), 0, milliseconds(0)},
                        {milliseconds(2500), 1, milliseconds(277)},
                        {milliseconds(2500), kStunCopies - 1, milliseconds(1666)},
                        {milliseconds(900), kStunCopies - 1, milliseconds(600)},
                        {milliseconds(30'000), 3, milliseconds(10'000)}};
  for (const Case& c : cases) {
    const auto at = std::chrono::duration_cast<milliseconds>(stunCopyOffset(c.copy, c.window));
    EXPECT_EQ(at, c.leaves) << "copy " << c.copy << " of a " << c.window.count() << " ms window";
  }
  EXPECT_EQ(kStunCopies, 7u) << "RFC 5389's Rc";
}

TEST(StunExchange, AServerHeardOnlyOnTheLastCopyStillAnswers) {
  // At 20 % loss each way six copies in a row go unanswered now and then: the seventh must leave
  // within the window and its answer be read.
  FakeStunServer server([](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    if (static_cast<std::size_t>(r.index) + 1 < kStunCopies)
      return {};
    return {{Source::Primary, test::successFor(r, kPublic)}};
  });
  UdpSocket socket = clientSocket();
  auto reply = sendStunRequest(socket, server.primary(), false, false,
                               {std::chrono::milliseconds(900), nullptr});
  ASSERT_TRUE(reply.ok()) << reply.error().message();
  EXPECT_EQ(reply->copiesSent, static_cast<int>(kStunCopies));
  EXPECT_EQ(server.requests().size(), kStunCopies);
}

TEST(StunExchange, ASilentServerGetsEveryCopyWithinTheWindow) {
  FakeStunServer silent(test::never());
  UdpSocket socket = clientSocket();
  std::vector<Message> traced;
  const TraceSink trace = [&](const Message& line) { traced.push_back(line); };
  const auto start = Clock::now();
  auto reply = sendStunRequest(socket, silent.primary(), true, false, {kStunReplyTimeout, &trace});
  const auto waited = Clock::now() - start;
  EXPECT_FALSE(reply.ok());
  // Generous bounds: this checks the wait is the window, not that the machine is fast.
  EXPECT_GE(waited, std::chrono::milliseconds(2500));
  EXPECT_LT(waited, std::chrono::milliseconds(4500));
  const auto sent = silent.requests();
  ASSERT_EQ(sent.size(), kStunCopies);
  for (const auto& copy : sent)
    EXPECT_EQ(copy.raw, sent.front().raw);
  ASSERT_EQ(traced.size(), kStunCopies - 1) << "one line a copy sent again";
  const std::string to = silent.primary().text() + ": ";
  const std::string english = say(traced.front(), Language::English);
  const std::string chinese = say(traced.front(), Language::Chinese);
  EXPECT_EQ(english.rfind(to + "no reply after ", 0), 0u) << english;
  EXPECT_NE(english.find(" ms, request sent again (copy 2)"), std::string::npos) << english;
  EXPECT_EQ(chinese.rfind(to, 0), 0u) << chinese;
  EXPECT_NE(chinese.find(" ms 内无回应, 再次发送请求 (第 2 份)"), std::string::npos) << chinese;
}

TEST(StunExchange, ReadsTheOtherAddressAndTheOriginTheServerNames) {
  const Endpoint other = test::endpointOf({192, 0, 2, 2}, 3479);
  const Endpoint changed = test::endpointOf({192, 0, 2, 3}, 3479);
  const Endpoint origin = test::endpointOf({192, 0, 2, 1}, 3478);
  FakeStunServer server([&](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    return {
        {Source::Primary,
         test::message(0x0101, r.id,
                       {test::attribute(kAttrXorMappedAddress, test::xorMappedValue(kPublic, r.id)),
                        test::attribute(kAttrChangedAddress, test::mappedValue(changed)),
                        test::attribute(kAttrOtherAddress, test::mappedValue(other)),
                        test::attribute(kAttrSourceAddress, test::mappedValue(origin))})}};
  });
  UdpSocket socket = clientSocket();
  auto reply = sendStunRequest(socket, server.primary(), false, false);
  ASSERT_TRUE(reply.ok()) << reply.error().message();
  EXPECT_EQ(reply->alternate, other) << "RFC 5780's name wins over RFC 3489's";
  EXPECT_EQ(reply->origin, origin);
}

TEST(StunExchange, AReplyOfExactly1024BytesIsAccepted) {
  FakeStunServer server([](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    return {
        {Source::Primary,
         test::message(0x0101, r.id,
                       {test::attribute(kAttrXorMappedAddress, test::xorMappedValue(kPublic, r.id)),
                        test::attribute(0x8022, Bytes(1024 - 20 - 12 - 4, 'p'))})}};
  });
  UdpSocket socket = clientSocket();
  auto reply = sendStunRequest(socket, server.primary(), false, false);
  ASSERT_TRUE(reply.ok()) << reply.error().message();
  EXPECT_EQ(reply->mapped.text(), "203.0.113.9:40001");
}

TEST(StunExchange, SilenceFailsAfterTheTimeoutAndLeavesNoDeadline) {
  // A closed port: the ICMP port-unreachable it draws must not end the wait early.
  UdpSocket socket = clientSocket();
  const auto start = Clock::now();
  auto reply = sendStunRequest(socket, test::closedPort(), false, false);
  const auto waited = Clock::now() - start;
  EXPECT_FALSE(reply.ok());
  // Generous bounds: this checks the wait is the full timeout, not that the machine is fast.
  EXPECT_GE(waited, std::chrono::milliseconds(2500));
  EXPECT_LT(waited, std::chrono::milliseconds(4500));
  EXPECT_FALSE(socket.deadline().has_value());

  // The socket is still good for the next exchange.
  FakeStunServer server;
  EXPECT_TRUE(sendStunRequest(socket, server.primary(), false, false).ok());
}

TEST(StunExchange, ALateReplyIsDroppedByTheNextExchange) {
  // The first request is answered only after the client gave up; that answer must not be taken
  // for the reply to the second request.
  FakeStunServer late([](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    if (r.index == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(2700));
    return {{Source::Primary,
             test::successFor(r, r.index == 0 ? test::endpointOf({198, 51, 100, 1}, 1) : kPublic)}};
  });
  UdpSocket socket = clientSocket();
  EXPECT_FALSE(sendStunRequest(socket, late.primary(), false, false).ok());
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  auto reply = sendStunRequest(socket, late.primary(), false, false);
  ASSERT_TRUE(reply.ok()) << reply.error().message();
  EXPECT_EQ(reply->mapped.text(), "203.0.113.9:40001");
}

}  // namespace
}  // namespace zelvo

namespace zelvo {
namespace {

TEST(UdpSocket, ADatagramThatArrivedInTimeIsReadAfterTheDeadline) {
  // A process scheduled only after its deadline still takes what was queued before it.
  UdpSocket receiver = test::boundSocket({IpAddress::v4({127, 0, 0, 1}), 0});
  UdpSocket sender = test::boundSocket({IpAddress::v4({127, 0, 0, 1}), 0});
  const std::uint8_t byte = 7;
  ASSERT_FALSE(sender.sendTo(*receiver.localEndpoint(), std::span(&byte, 1)).failed());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  receiver.setDeadline(Clock::now() - std::chrono::seconds(1));
  std::array<std::uint8_t, 16> buffer{};
  auto queued = receiver.receiveFrom(buffer);
  ASSERT_TRUE(queued.ok()) << queued.error().message();
  EXPECT_EQ(queued->size, 1u);
  // Nothing more is queued: the deadline holds.
  EXPECT_FALSE(receiver.receiveFrom(buffer).ok());
}

}  // namespace
}  // namespace zelvo
