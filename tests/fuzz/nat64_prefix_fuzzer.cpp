// libFuzzer target for reading the NAT64 prefix out of the resolver's AAAA answers for
// ipv4only.arpa: any set of addresses in (16 bytes each), and beyond crashes, the reading rules
// checked on every input.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "detect/ipv6/nat64_prefix.h"
#include "tests/fuzz/reading_rule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<zelvo::IpAddress> answers;
  for (std::size_t at = 0; at + 16 <= size; at += 16) {
    std::array<std::uint8_t, 16> b{};
    for (std::size_t i = 0; i < 16; ++i)
      b[i] = data[at + i];
    answers.push_back(zelvo::IpAddress::v6(b));
  }
  const auto prefix = zelvo::nat64PrefixFrom(answers);
  if (!prefix)
    return 0;
  const int length = prefix->length;
  CHECK(length == 32 || length == 40 || length == 48 || length == 56 || length == 64 ||
        length == 96);
  // Every answer lies under the prefix and holds one of ipv4only.arpa's two addresses there, and
  // synthesizing that address again gives the answer's prefix and embedded bits back.
  for (const zelvo::IpAddress& a : answers) {
    if (a.isV4Mapped())
      continue;
    CHECK(prefix->contains(a));
    const auto v4 = prefix->embedded(a);
    CHECK(v4.has_value());
    const auto b = v4->bytes();
    CHECK(b[0] == 192 && b[1] == 0 && b[2] == 0 && (b[3] == 170 || b[3] == 171));
    CHECK(prefix->embedded(prefix->synthesize(*v4)) == *v4);
  }
  return 0;
}
