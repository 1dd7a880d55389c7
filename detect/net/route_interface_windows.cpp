#include "detect/net/socket_headers.h"
// The IP Helper headers need the Winsock types first.
#include <iphlpapi.h>

#include "detect/net/route_interface.h"
#include "detect/net/socket_address.h"

namespace zelvo {

std::optional<std::uint32_t> routeTableIndex(const Endpoint& destination) {
  SocketAddress address = toSocketAddress(destination, !destination.address.isV4());
  DWORD index = 0;
  if (GetBestInterfaceEx(reinterpret_cast<sockaddr*>(&address.storage), &index) != NO_ERROR)
    return std::nullopt;
  return index;
}

}  // namespace zelvo
