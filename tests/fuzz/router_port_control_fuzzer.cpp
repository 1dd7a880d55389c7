// libFuzzer target for the NAT-PMP and PCP answer readers: arbitrary datagrams in, and beyond
// crashes, the reading rules checked on every input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "detect/router/port_control_codec.h"
#include "tests/fuzz/reading_rule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> d(data, size);

  if (auto a = zelvo::parseNatPmpExternalAddressResponse(d)) {
    CHECK(size >= 8 && d[0] == 0 && d[1] == 128);
    CHECK(a->result == (d[2] << 8 | d[3]));
    // Only success carries an address, and it is the datagram's bytes 8 to 11.
    CHECK(a->external.has_value() == (a->result == 0));
    if (a->external) {
      const auto b = a->external->bytes();
      CHECK(b.size() == 4 && b[0] == d[8] && b[1] == d[9] && b[2] == d[10] && b[3] == d[11]);
    }
  }

  if (auto p = zelvo::parsePcpResponse(d)) {
    CHECK(p->version == d[0]);
    if (p->version == 0) {
      // The response bit, except on "unsupported version" with OP 0 (RFC 6886 erratum 3618).
      CHECK(size >= 8 && d[2] == 0 && p->result == d[3]);
      CHECK((d[1] & 0x80) != 0 || (d[1] == 0 && d[3] == 1));
    } else {
      CHECK(size >= 24 && size <= 1100 && size % 4 == 0 && (d[1] & 0x80) != 0);
      CHECK(p->result == d[3]);
      CHECK(p->opcode == 0 || p->result == 1);
    }
  }
  return 0;
}
