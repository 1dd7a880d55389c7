#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "detect/net/default_gateway.h"

namespace zelvo {

Result<IpAddress> defaultGatewayV4() {
  // The routing table is the kernel's, not a file on disk: it can be read while routes change,
  // and a host without procfs simply has no answer here. Read with stdio rather than a stream:
  // the streams' locale machinery would be the largest thing the program links.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> table(std::fopen("/proc/net/route", "re"),
                                                              std::fclose);
  if (!table)
    return Error("cannot read /proc/net/route");
  std::string text;
  // Even a router with thousands of routes stays far below this; it bounds a hostile mount.
  constexpr std::size_t kLimit = 1 << 20;
  char buffer[4096];
  while (text.size() < kLimit) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, table.get());
    if (got == 0)
      break;
    text.append(buffer, std::min(got, kLimit - text.size()));
  }
  return defaultGatewayFromRouteTable(text);
}

}  // namespace zelvo
