#include "detect/net/socket_headers.h"
// The IP Helper headers need the Winsock types first.
#include <iphlpapi.h>

#include <cstring>
#include <optional>
#include <vector>

#include "detect/base/system_error.h"
#include "detect/base/text_utf16.h"
#include "detect/net/route_interface.h"
#include "detect/net/socket_address.h"
#include "detect/net/socket_platform.h"
#include "detect/net/udp_socket.h"

namespace zelvo {

namespace {

Result<std::vector<unsigned char>> adapterList() {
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
    return Error("no network adapters");
  if (status != NO_ERROR)
    return Error("getadaptersaddresses: " + systemErrorText(static_cast<int>(status)));
  return buffer;
}

bool holds(const IP_ADAPTER_ADDRESSES& adapter, const IpAddress& wanted) {
  for (const IP_ADAPTER_UNICAST_ADDRESS* u = adapter.FirstUnicastAddress; u != nullptr;
       u = u->Next) {
    const SOCKADDR* s = u->Address.lpSockaddr;
    if (s == nullptr || (s->sa_family != AF_INET && s->sa_family != AF_INET6))
      continue;
    sockaddr_storage storage{};
    std::memcpy(&storage, s, s->sa_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6));
    if (fromSocketAddress(storage).address.unmapped() == wanted)
      return true;
  }
  return false;
}

NetworkInterface describe(const IP_ADAPTER_ADDRESSES& adapter) {
  NetworkInterface link;
  if (adapter.FriendlyName != nullptr)
    link.name = toUtf8(adapter.FriendlyName);
  if (adapter.Description != nullptr)
    link.description = toUtf8(adapter.Description);
  link.ifType = adapter.IfType;
  return link;
}

// The routing table's own answer, or none.
std::optional<DWORD> bestInterface(const Endpoint& plain) {
  SocketAddress address = toSocketAddress(plain, !plain.address.isV4());
  DWORD index = 0;
  if (GetBestInterfaceEx(reinterpret_cast<sockaddr*>(&address.storage), &index) != NO_ERROR)
    return std::nullopt;
  return index;
}

const IP_ADAPTER_ADDRESSES* adapterWithIndex(const std::vector<unsigned char>& buffer, DWORD index,
                                             bool ipv4) {
  for (auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); a != nullptr;
       a = a->Next) {
    if ((ipv4 ? a->IfIndex : a->Ipv6IfIndex) == index)
      return a;
  }
  return nullptr;
}

}  // namespace

// By the adapter holding the source address a connected socket gets, which is what the datagrams
// really leave from: Wine's GetBestInterfaceEx names the default route's interface even where a
// VPN's 0/1 and 128/1 routes send elsewhere. The routing table's index only where no adapter
// lists that address.
Result<NetworkInterface> interfaceToward(const Endpoint& destination) {
  platform::startSockets();
  const Endpoint plain{destination.address.unmapped(), destination.port};
  auto buffer = adapterList();
  if (!buffer)
    return buffer.error();
  auto source = localAddressToward(plain);
  if (source) {
    for (auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer->data()); a != nullptr;
         a = a->Next) {
      if (holds(*a, source->unmapped()))
        return describe(*a);
    }
  }
  if (const std::optional<DWORD> index = bestInterface(plain)) {
    if (const IP_ADAPTER_ADDRESSES* a = adapterWithIndex(*buffer, *index, plain.address.isV4()))
      return describe(*a);
  }
  if (!source)
    return source.error();
  return Error("no adapter holds " + source->unmapped().text());
}

}  // namespace zelvo
