#include "detect/net/socket_headers.h"
// The IP Helper headers need the Winsock types first.
#include <iphlpapi.h>
#include <netioapi.h>

#include <optional>
#include <vector>

#include "detect/base/system_error.h"
#include "detect/net/default_gateway.h"

namespace zelvo {

namespace {

// The system's allocations go back to it on every way out.
template <typename Table>
struct MibTable {
  Table* table = nullptr;
  ~MibTable() {
    if (table)
      FreeMibTable(table);
  }
};

// The interface's metric, or nothing when the interface is not in the table.
std::optional<std::uint32_t> interfaceMetric(const MIB_IPINTERFACE_TABLE& links, NET_LUID luid) {
  for (ULONG i = 0; i < links.NumEntries; ++i) {
    if (links.Table[i].InterfaceLuid.Value == luid.Value)
      return links.Table[i].Metric;
  }
  return std::nullopt;
}

}  // namespace

Result<IpAddress> defaultGatewayV4() {
  MibTable<MIB_IPFORWARD_TABLE2> routes;
  const DWORD status = GetIpForwardTable2(AF_INET, &routes.table);
  if (status != NO_ERROR)
    return Error("GetIpForwardTable2: " + systemErrorText(static_cast<int>(status)));
  // Windows sends by the lowest route metric plus interface metric, so a route's own metric
  // alone can name the wrong gateway (a Wi-Fi route of metric 0 beside a faster Ethernet). The
  // whole interface table is read once: GetIpInterfaceEntry is missing from Wine.
  MibTable<MIB_IPINTERFACE_TABLE> links;
  const bool haveLinks = GetIpInterfaceTable(AF_INET, &links.table) == NO_ERROR;

  std::vector<DefaultRouteCandidate> candidates;
  for (ULONG i = 0; i < routes.table->NumEntries; ++i) {
    const MIB_IPFORWARD_ROW2& row = routes.table->Table[i];
    if (row.DestinationPrefix.PrefixLength != 0 || row.NextHop.si_family != AF_INET ||
        row.NextHop.Ipv4.sin_addr.s_addr == 0) {
      continue;
    }
    std::uint32_t linkMetric = 0;
    if (haveLinks) {
      // A route whose interface has gone carries no traffic.
      const auto metric = interfaceMetric(*links.table, row.InterfaceLuid);
      if (!metric)
        continue;
      linkMetric = *metric;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&row.NextHop.Ipv4.sin_addr.s_addr);
    candidates.push_back(
        {IpAddress::v4({bytes[0], bytes[1], bytes[2], bytes[3]}), row.Metric, linkMetric});
  }
  return lowestEffectiveMetric(candidates);
}

}  // namespace zelvo
