// The kind of a failure, which callers test instead of its text: set where the platform code
// learns it, and kept when the failure is named within a larger operation.
#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "detect/net/socket_wait.h"
#include "detect/net/tcp_stream.h"
#include "detect/net/udp_socket.h"
#include "tests/stun_bytes.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

const Endpoint kLoopback = test::endpointOf({127, 0, 0, 1}, 0);

TEST(ErrorKind, NoTextIsNoErrorAndContextKeepsTheKind) {
  EXPECT_EQ(Error().kind(), ErrorKind::None);
  EXPECT_EQ(Error("", ErrorKind::Refused).kind(), ErrorKind::None) << "no text, no error";
  EXPECT_EQ(Error("bind: in use").kind(), ErrorKind::Other);

  const Error inner("connect: Connection refused", ErrorKind::Refused);
  const Error outer = inner.within("route to 192.0.2.1:3478");
  EXPECT_EQ(outer.kind(), ErrorKind::Refused);
  EXPECT_EQ(outer.message(), "route to 192.0.2.1:3478: connect: Connection refused");

  const Result<int> failed = deadlinePassed();
  EXPECT_TRUE(failed.error().timedOut());
  EXPECT_EQ(failed.error().message(), "i/o timeout") << "the text --verbose lines show";
}

// Nothing is queued, so a look past the deadline finds nothing.
TEST(ErrorKind, AWaitForADatagramPastItsDeadlineTimesOut) {
  auto bound = UdpSocket::bind(kLoopback);
  ASSERT_TRUE(bound.ok()) << bound.error().message();
  UdpSocket socket = std::move(bound.value());
  socket.setDeadline(Clock::now() - 1ms);

  std::array<std::uint8_t, 64> buffer{};
  struct Row {
    const char* what;
    Error error;
  };
  const std::array<Waitable, 1> sockets{socket};
  const std::vector<Row> rows = {
      {"receive", socket.receiveFrom(buffer).error()},
      {"wait over several", waitForReadable(sockets, Clock::now() - 1ms).error()},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.error.kind(), ErrorKind::TimedOut) << row.what << ": " << row.error.message();
    EXPECT_EQ(row.error.message(), "i/o timeout") << row.what;
  }
}

TEST(ErrorKind, ATcpConnectionNobodyListensForIsRefused) {
  // A port just taken for UDP, which no TCP listener on this loopback is likely to hold.
  auto probe = UdpSocket::bind(kLoopback);
  ASSERT_TRUE(probe.ok()) << probe.error().message();
  const Endpoint closed = *probe->localEndpoint();

  auto stream = TcpStream::connect(closed, Clock::now() + 5s);
  ASSERT_FALSE(stream.ok());
  EXPECT_EQ(stream.error().kind(), ErrorKind::Refused) << stream.error().message();
}

}  // namespace
}  // namespace zelvo
