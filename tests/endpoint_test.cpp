#include <gtest/gtest.h>

#include "detect/base/endpoint.h"
#include "detect/base/host_port.h"

namespace zelvo {
namespace {

IpAddress v6(std::initializer_list<std::uint16_t> groups) {
  std::array<std::uint8_t, 16> b{};
  std::size_t i = 0;
  for (std::uint16_t g : groups) {
    b[i++] = static_cast<std::uint8_t>(g >> 8);
    b[i++] = static_cast<std::uint8_t>(g);
  }
  return IpAddress::v6(b);
}

TEST(IpAddressText, FollowsDottedDecimalAndRfc5952) {
  struct Case {
    IpAddress address;
    const char* text;
  };
  const Case cases[] = {
      {IpAddress::v4({192, 0, 2, 1}), "192.0.2.1"},
      {IpAddress::v4({0, 0, 0, 0}), "0.0.0.0"},
      {IpAddress::v4({255, 255, 255, 255}), "255.255.255.255"},
      // IPv4-mapped addresses print as the IPv4 address they carry.
      {v6({0, 0, 0, 0, 0, 0xffff, 0xc000, 0x0201}), "192.0.2.1"},
      {v6({0, 0, 0, 0, 0, 0xffff, 0, 0}), "0.0.0.0"},
      // Not mapped: ::fffe:... and IPv4-compatible stay hexadecimal.
      {v6({0, 0, 0, 0, 0, 0xfffe, 0xc000, 0x0201}), "::fffe:c000:201"},
      {v6({0, 0, 0, 0, 0, 0, 0xc000, 0x0201}), "::c000:201"},
      {v6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}), "2001:db8::1"},
      {v6({0, 0, 0, 0, 0, 0, 0, 0}), "::"},
      {v6({0, 0, 0, 0, 0, 0, 0, 1}), "::1"},
      {v6({1, 0, 0, 0, 0, 0, 0, 0}), "1::"},
      // A single zero group is not compressed.
      {v6({0x2001, 0xdb8, 0, 1, 1, 1, 1, 1}), "2001:db8:0:1:1:1:1:1"},
      // The longest run wins; on a tie the first.
      {v6({0x2001, 0, 0, 1, 0, 0, 0, 1}), "2001:0:0:1::1"},
      {v6({0x2001, 0xdb8, 0, 0, 1, 0, 0, 1}), "2001:db8::1:0:0:1"},
      // Lower case, no leading zeros.
      {v6({0x2001, 0x0DB8, 0x00AB, 0x000C, 0xABCD, 0xEF01, 0x0000, 0x0010}),
       "2001:db8:ab:c:abcd:ef01:0:10"},
      {v6({0xfe80, 0, 0, 0, 0x1234, 0, 0, 0}), "fe80::1234:0:0:0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.address.text(), c.text);
}

TEST(IpAddressText, EqualityGoesByText) {
  EXPECT_EQ(IpAddress::v4({192, 0, 2, 1}), v6({0, 0, 0, 0, 0, 0xffff, 0xc000, 0x0201}));
  EXPECT_NE(IpAddress::v4({192, 0, 2, 1}), IpAddress::v4({192, 0, 2, 2}));
  EXPECT_EQ(IpAddress::v4({10, 1, 2, 3}).mapped().unmapped().text(), "10.1.2.3");
  EXPECT_EQ((Endpoint{v6({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}), 3478}).text(), "[2001:db8::1]:3478");
}

TEST(SplitHostPort, AcceptsNamesAndLiteralsAndRejectsTheRest) {
  struct Case {
    const char* text;
    const char* host;  // null when the text must be rejected
    std::uint16_t port;
  };
  const Case cases[] = {
      {"stun.example.net:3478", "stun.example.net", 3478},
      {"192.0.2.1:0", "192.0.2.1", 0},
      {"[2001:db8::1]:3478", "2001:db8::1", 3478},
      {"0.0.0.0:65535", "0.0.0.0", 65535},
      {":3478", "", 3478},
      {"stun.example.net", nullptr, 0},
      {"stun.example.net:", nullptr, 0},
      {"stun.example.net:65536", nullptr, 0},
      {"stun.example.net:34x8", nullptr, 0},
      {"stun.example.net:-1", nullptr, 0},
      {"2001:db8::1:3478", nullptr, 0},
      {"[2001:db8::1:3478", nullptr, 0},
      {"[2001:db8::1]]:3478", nullptr, 0},
      {"", nullptr, 0},
      // A zone ID would be dropped on the way to the socket, and the datagram leave by whatever
      // interface the system picks: the form is refused rather than half honoured.
      {"[fe80::1%lo]:3478", nullptr, 0},
      {"[fe80::1%251]:3478", nullptr, 0},
      {"host%eth0:3478", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto split = splitHostPort(c.text);
    if (c.host == nullptr) {
      EXPECT_FALSE(split.ok());
      continue;
    }
    ASSERT_TRUE(split.ok()) << split.error().message();
    EXPECT_EQ(split->host, c.host);
    EXPECT_EQ(split->port, c.port);
  }
}

}  // namespace
}  // namespace zelvo
