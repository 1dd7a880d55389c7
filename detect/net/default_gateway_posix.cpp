#include <fstream>
#include <iterator>
#include <string>

#include "detect/net/default_gateway.h"

namespace zelvo {

Result<IpAddress> defaultGatewayV4() {
  // The routing table is the kernel's, not a file on disk: it can be read while routes change,
  // and a host without procfs simply has no answer here.
  std::ifstream table("/proc/net/route");
  if (!table)
    return Error("cannot read /proc/net/route");
  std::string text;
  // Even a router with thousands of routes stays far below this; it bounds a hostile mount.
  constexpr std::size_t kLimit = 1 << 20;
  char c = 0;
  while (text.size() < kLimit && table.get(c))
    text.push_back(c);
  return defaultGatewayFromRouteTable(text);
}

}  // namespace zelvo
