// How a received datagram is sorted before anyone reads it as a reply.
#include <gtest/gtest.h>

#include <optional>

#include "detect/stun/stun_datagram.h"
#include "detect/text/wording.h"
#include "tests/stun_bytes.h"

namespace zelvo {
namespace {

using test::Bytes;

const TransactionId kOurs{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const TransactionId kTheirs{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};

TEST(StunDatagram, SortsWhatArrivesBeforeAnyoneReadsIt) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool truncated;
    StunDatagramKind kind;
    // How the English trace line starts, for one dropped unread.
    std::optional<std::string> dropped;
  };
  const Endpoint from = test::endpointOf({192, 0, 2, 7}, 3478);
  const Case cases[] = {
      {"our reply", test::message(0x0101, kOurs), false, StunDatagramKind::Ours, std::nullopt},
      {"another transaction's reply", test::message(0x0101, kTheirs), false,
       StunDatagramKind::OtherTransaction, std::nullopt},
      // Whole, it would be our reply: a cut one must never pass for it.
      {"our reply cut short", test::message(0x0101, kOurs), true, StunDatagramKind::TooLong,
       "192.0.2.7:3478: dropped a datagram longer than 1024 bytes"},
      {"junk", Bytes{1, 2, 3, 4}, false, StunDatagramKind::NotStun,
       "192.0.2.7:3478: dropped a datagram that is not STUN ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StunDatagram sorted = classifyStunDatagram(
        c.bytes, c.truncated, [](const StunMessage& m) { return m.transactionId == kOurs; });
    EXPECT_EQ(sorted.kind, c.kind);
    const bool decoded =
        c.kind == StunDatagramKind::Ours || c.kind == StunDatagramKind::OtherTransaction;
    EXPECT_EQ(sorted.message.has_value(), decoded);
    const auto dropped = droppedUnread(sorted, from, 1024);
    ASSERT_EQ(dropped.has_value(), c.dropped.has_value());
    if (dropped) {
      const std::string line = say(*dropped, Language::English);
      EXPECT_EQ(line.rfind(*c.dropped, 0), 0u) << line;
    }
  }
}

}  // namespace
}  // namespace zelvo
