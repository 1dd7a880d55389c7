#include "detect/stun/response_target.h"

#include <array>
#include <vector>

namespace zelvo {

void addResponsePort(StunRequest& request, std::uint16_t port) {
  const std::array<std::uint8_t, 4> value = {static_cast<std::uint8_t>(port >> 8),
                                             static_cast<std::uint8_t>(port), 0, 0};
  request.addAttribute(kAttrResponsePort, value);
}

void addResponseAddress(StunRequest& request, const Endpoint& to) {
  const IpAddress address = to.address.unmapped();
  std::vector<std::uint8_t> value = {0, static_cast<std::uint8_t>(address.isV4() ? 0x01 : 0x02),
                                     static_cast<std::uint8_t>(to.port >> 8),
                                     static_cast<std::uint8_t>(to.port)};
  value.insert(value.end(), address.bytes().begin(), address.bytes().end());
  request.addAttribute(kAttrResponseAddress, value);
}

}  // namespace zelvo
