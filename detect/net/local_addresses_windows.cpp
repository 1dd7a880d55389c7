#include "detect/net/socket_headers.h"
// The IP Helper headers need the Winsock types first.
#include <iphlpapi.h>

#include <cstring>
#include <vector>

#include "detect/base/system_error.h"
#include "detect/base/text_utf16.h"
#include "detect/net/local_addresses.h"
#include "detect/net/socket_address.h"

namespace zelvo {

namespace {

NetworkInterface describe(const IP_ADAPTER_ADDRESSES& adapter) {
  NetworkInterface link;
  if (adapter.FriendlyName != nullptr)
    link.name = toUtf8(adapter.FriendlyName);
  if (adapter.Description != nullptr)
    link.description = toUtf8(adapter.Description);
  link.ifType = adapter.IfType;
  link.index4 = adapter.IfIndex;
  link.index6 = adapter.Ipv6IfIndex;
  return link;
}

}  // namespace

Result<std::vector<InterfaceAddress>> interfaceAddresses() {
  const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG status = ERROR_BUFFER_OVERFLOW;
  // The list can grow between the call that sizes it and the one that fills it: a few tries.
  for (int attempt = 0; attempt < 3 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    status = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (status == ERROR_NO_DATA)
    return std::vector<InterfaceAddress>{};
  if (status != NO_ERROR)
    return Error("getadaptersaddresses: " + systemErrorText(static_cast<int>(status)));
  std::vector<InterfaceAddress> held;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a != nullptr;
       a = a->Next) {
    const NetworkInterface link = describe(*a);
    for (IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
      const SOCKADDR* s = u->Address.lpSockaddr;
      if (s == nullptr || (s->sa_family != AF_INET && s->sa_family != AF_INET6))
        continue;
      sockaddr_storage storage{};
      std::memcpy(&storage, s,
                  s->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
      held.push_back({fromSocketAddress(storage).address, link});
    }
  }
  return held;
}

}  // namespace zelvo
