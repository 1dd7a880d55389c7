// STUN messages read off a stream by their length: whole ones out, partial ones kept, anything
// else an error at the first byte that gives it away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detect/stun/stun_stream_framing.h"
#include "tests/stun_bytes.h"

namespace zelvo {
namespace {

using test::Bytes;

const TransactionId kId{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

Bytes reply() {
  return test::message(0x0101, kId, {test::attribute(0x0020, Bytes(8, 7))});
}

Bytes joined(const Bytes& a, const Bytes& b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Feeds `bytes` in pieces of `step` and drains after each: the messages read, and the error
// that ended the framing (empty if none).
struct Read {
  std::vector<Bytes> messages;
  std::string error;
};

Read readInSteps(const Bytes& bytes, std::size_t step) {
  StunStreamReader reader;
  Read read;
  for (std::size_t at = 0; at < bytes.size() && read.error.empty(); at += step) {
    const std::size_t n = std::min(step, bytes.size() - at);
    reader.feed(std::span<const std::uint8_t>(bytes).subspan(at, n));
    for (;;) {
      auto next = reader.next();
      if (!next) {
        read.error = next.error().message();
        break;
      }
      if (!next->has_value())
        break;
      read.messages.push_back(**next);
    }
  }
  return read;
}

TEST(StunStreamFraming, ReadsEachMessageByItsLengthHoweverTheBytesCome) {
  const Bytes one = reply();
  const Bytes two = joined(one, test::message(0x0101, kId));
  for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{20}, two.size()}) {
    SCOPED_TRACE(step);
    const Read read = readInSteps(two, step);
    EXPECT_EQ(read.error, "");
    ASSERT_EQ(read.messages.size(), 2u);
    EXPECT_EQ(read.messages[0], one);
    EXPECT_EQ(read.messages[1], test::message(0x0101, kId));
  }
}

TEST(StunStreamFraming, KeepsAPartialMessageWithoutHandingItOut) {
  const Bytes one = reply();
  StunStreamReader reader;
  reader.feed(std::span<const std::uint8_t>(one).first(one.size() - 1));
  auto next = reader.next();
  ASSERT_TRUE(next);
  EXPECT_FALSE(next->has_value());
  EXPECT_EQ(reader.pending(), one.size() - 1);
}

TEST(StunStreamFraming, EndsTheFramingAtTheFirstByteThatIsNotStun) {
  Bytes oddLength = reply();
  oddLength[3] = 6;
  Bytes noCookie = reply();
  noCookie[5] = 0;
  Bytes huge = reply();
  huge[2] = 0xFF;
  huge[3] = 0xFC;
  struct Case {
    const char* name;
    Bytes bytes;
    std::string error;
  };
  const Case cases[] = {
      {"an HTTP answer", Bytes{'H', 'T', 'T', 'P', '/', '1'}, "stream: not STUN (the first two"},
      {"a length not a multiple of 4", oddLength, "stream: not STUN (a message length"},
      {"no magic cookie", noCookie, "stream: not STUN (no magic cookie)"},
      {"a length past the bound", huge, "stream: a message longer than 2048 bytes"},
      {"junk after a good message", joined(reply(), Bytes{0xFF}), "stream: not STUN (the first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Byte by byte too: the error must come as soon as the bytes show it, not once a whole
    // header has come.
    for (std::size_t step : {std::size_t{1}, c.bytes.size()}) {
      const Read read = readInSteps(c.bytes, step);
      EXPECT_EQ(read.error.rfind(c.error, 0), 0u) << read.error;
    }
  }
}

TEST(StunStreamFraming, StopsKeepingBytesForACallerThatNeverDrains) {
  StunStreamReader reader;
  const Bytes chunk(kMaxStunStreamMessage, 0);
  for (int i = 0; i < 3; ++i)
    reader.feed(chunk);
  EXPECT_LE(reader.pending(), 2 * kMaxStunStreamMessage);
  auto next = reader.next();
  ASSERT_FALSE(next);
  EXPECT_EQ(reader.pending(), 0u);
}

}  // namespace
}  // namespace zelvo
