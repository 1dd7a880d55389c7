#include "detect/net/socket_headers.h"
// The IP Helper headers need the Winsock types first.
#include <iphlpapi.h>
#include <netioapi.h>

#include <vector>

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

  // Windows sends by the lowest route metric plus interface metric, so a route's own metric
  // alone can name the wrong gateway (a Wi-Fi route of metric 0 beside a faster Ethernet).
  std::vector<DefaultRouteCandidate> routes;
  for (ULONG i = 0; i < table->NumEntries; ++i) {
    const MIB_IPFORWARD_ROW2& row = table->Table[i];
    if (row.DestinationPrefix.PrefixLength != 0 || row.NextHop.si_family != AF_INET ||
        row.NextHop.Ipv4.sin_addr.s_addr == 0) {
      continue;
    }
    MIB_IPINTERFACE_ROW link{};
    InitializeIpInterfaceEntry(&link);
    link.Family = AF_INET;
    link.InterfaceLuid = row.InterfaceLuid;
    // An interface that is gone or down carries no traffic, whatever its routes say.
    if (GetIpInterfaceEntry(&link) != NO_ERROR || !link.Connected)
      continue;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&row.NextHop.Ipv4.sin_addr.s_addr);
    routes.push_back(
        {IpAddress::v4({bytes[0], bytes[1], bytes[2], bytes[3]}), row.Metric, link.Metric});
  }
  return lowestEffectiveMetric(routes);
}

}  // namespace zelvo
