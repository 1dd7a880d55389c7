// libFuzzer target for reading STUN messages off a stream: the input is the stream, cut into
// reads whose sizes come from its first bytes, and beyond crashes the reading rules checked: every
// message handed out is whole by its own header and within the bound, the bytes kept never pass
// two messages' worth, and an error is final.
#include <cstddef>
#include <cstdint>
#include <span>

#include "detect/stun/stun_message.h"
#include "detect/stun/stun_stream_framing.h"
#include "tests/fuzz/reading_rule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2)
    return 0;
  // The first two bytes choose the read sizes, so the same stream is fuzzed in many cuts.
  const std::size_t stepA = data[0] % 64 + 1;
  const std::size_t stepB = data[1] % 2048 + 1;
  const std::span<const std::uint8_t> stream(data + 2, size - 2);
  zelvo::StunStreamReader reader;
  bool broken = false;
  std::size_t handed = 0;
  for (std::size_t at = 0, turn = 0; at < stream.size(); ++turn) {
    const std::size_t n = std::min(turn % 2 == 0 ? stepA : stepB, stream.size() - at);
    reader.feed(stream.subspan(at, n));
    at += n;
    for (;;) {
      auto next = reader.next();
      if (!next) {
        broken = true;
        CHECK(reader.pending() == 0);
        break;
      }
      CHECK(!broken);
      if (!next->has_value())
        break;
      const auto& m = **next;
      CHECK(m.size() >= zelvo::kStunHeaderSize && m.size() <= zelvo::kMaxStunStreamMessage);
      CHECK(m.size() == zelvo::kStunHeaderSize + (std::size_t{m[2]} << 8 | m[3]));
      (void)zelvo::decodeStunMessage(m);
      handed += m.size();
    }
    CHECK(reader.pending() <= 2 * zelvo::kMaxStunStreamMessage);
    if (broken)
      break;
  }
  CHECK(handed <= stream.size());
  return 0;
}
