/*
 * Judges an address by its bytes alone, asking nothing of the host.
 */
#include "detect/net/local_addresses.h"

namespace zelvo {

bool isRoutableIpv6(const IpAddress& a) {
  if (a.size() != 16 || a.isV4Mapped() || a.isUnspecified())
    return false;
  const auto b = a.bytes();
  if (b[0] == 0xff)  // multicast
    return false;
  // The mask keeps the top two bits of the second byte: 0xbf gives 0x80 and is refused, 0xc0 stays
  // 0xc0 and passes.
  if (b[0] == 0xfe && (b[1] & 0xc0) == 0x80)  // fe80::/10, link-local
    return false;
  bool loopback = b[15] == 1;
  for (std::size_t i = 0; i < 15; ++i)
    loopback = loopback && b[i] == 0;
  return !loopback;
}

}  // namespace zelvo
