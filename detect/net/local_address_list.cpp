// Apart from the address rules beside it, so that a program that only judges addresses (the
// window) links no walk over the interface list.
#include "detect/net/local_addresses.h"

namespace zelvo {

Result<std::vector<IpAddress>> localAddresses() {
  auto held = interfaceAddresses();
  if (!held)
    return held.error();
  std::vector<IpAddress> addresses;
  for (const InterfaceAddress& a : *held)
    addresses.push_back(a.address);
  return addresses;
}

}  // namespace zelvo
