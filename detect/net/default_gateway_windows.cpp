#include "detect/net/socket_headers.h"
// The IP Helper headers need the Winsock types first.
#include <iphlpapi.h>
#include <netioapi.h>

#include "detect/base/system_error.h"
#include "detect/net/default_gateway.h"

namespace zelvo {

Result<IpAddress> defaultGatewayV4() {
  MIB_IPFORWARD_TABLE2* table = nullptr;
  const DWORD status = GetIpForwardTable2(AF_INET, &table);
  if (status != NO_ERROR)
    return Error("GetIpForwardTable2: " + systemErrorText(static_cast<int>(status)));
  // The table is the system's allocation and goes back to it on every way out.
  struct Release {
    MIB_IPFORWARD_TABLE2* t;
    ~Release() { FreeMibTable(t); }
  } release{table};

  const MIB_IPFORWARD_ROW2* best = nullptr;
  for (ULONG i = 0; i < table->NumEntries; ++i) {
    const MIB_IPFORWARD_ROW2& row = table->Table[i];
    if (row.DestinationPrefix.PrefixLength != 0 || row.NextHop.si_family != AF_INET ||
        row.NextHop.Ipv4.sin_addr.s_addr == 0) {
      continue;
    }
    if (!best || row.Metric < best->Metric)
      best = &row;
  }
  if (!best)
    return Error("no IPv4 default route");
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&best->NextHop.Ipv4.sin_addr.s_addr);
  return IpAddress::v4({bytes[0], bytes[1], bytes[2], bytes[3]});
}

}  // namespace zelvo
