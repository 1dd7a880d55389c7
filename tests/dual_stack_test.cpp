#include <gtest/gtest.h>

#include <thread>

#include "detect/engine/stun_exchange.h"
#include "tests/fake_stun_server.h"
#include "tests/stun_bytes.h"

namespace zelvo {
namespace {

// A one-shot server on `at` that answers the first request with XOR-MAPPED-ADDRESS `mapped`.
class OneReply {
 public:
  OneReply(const Endpoint& at, Endpoint mapped) : socket_(test::boundSocket(at)) {
    address_ = *socket_.localEndpoint();
    thread_ = std::thread([this, mapped] {
      socket_.setDeadline(Clock::now() + std::chrono::seconds(5));
      std::uint8_t buffer[1024];
      auto request = socket_.receiveFrom(buffer);
      if (!request)
        return;
      auto decoded = decodeStunMessage(std::span(buffer, request->size));
      if (!decoded)
        return;
      const auto id = decoded->transactionId;
      (void)socket_.sendTo(request->from,
                           test::message(0x0101, id,
                                         {test::attribute(kAttrXorMappedAddress,
                                                          test::xorMappedValue(mapped, id))}));
    });
  }
  ~OneReply() { thread_.join(); }
  Endpoint address() const { return address_; }

 private:
  UdpSocket socket_;
  Endpoint address_;
  std::thread thread_;
};

TEST(DualStack, OneWildcardSocketTalksToIpv4AndIpv6Servers) {
  auto opened = UdpSocket::bind({IpAddress::v4({0, 0, 0, 0}), 0});
  ASSERT_TRUE(opened.ok()) << opened.error().message();
  UdpSocket socket = std::move(opened).value();

  std::array<std::uint8_t, 16> loopback6{};
  loopback6[15] = 1;
  const Endpoint mapped4 = test::endpointOf({203, 0, 113, 4}, 4444);
  const Endpoint mapped6{
      IpAddress::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6}), 6666};

  OneReply v4({IpAddress::v4({127, 0, 0, 1}), 0}, mapped4);
  auto reply4 = sendStunRequest(socket, v4.address(), false, false);
  ASSERT_TRUE(reply4.ok()) << reply4.error().message();
  EXPECT_EQ(reply4->mapped.text(), "203.0.113.4:4444");
  // An IPv4 sender is reported as IPv4, not as ::ffff:127.0.0.1.
  EXPECT_TRUE(reply4->responder.address.isV4());
  EXPECT_EQ(reply4->responder.text(), v4.address().text());

  auto probe6 = UdpSocket::bind({IpAddress::v6(loopback6), 0});
  if (!probe6)
    GTEST_SKIP() << "no IPv6 loopback here: " << probe6.error().message();
  probe6->close();
  OneReply v6({IpAddress::v6(loopback6), 0}, mapped6);
  auto reply6 = sendStunRequest(socket, v6.address(), false, false);
  ASSERT_TRUE(reply6.ok()) << reply6.error().message();
  EXPECT_EQ(reply6->mapped.text(), "[2001:db8::6]:6666");
  EXPECT_EQ(reply6->responder.text(), "[::1]:" + std::to_string(v6.address().port));
}

}  // namespace
}  // namespace zelvo
