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

// The routing table's own answer; none where it gives none (Wine answers only for IPv4).
std::optional<DWORD> bestInterface(const Endpoint& plain) {
  SocketAddress address = toSocketAddress(plain, !plain.address.isV4());
  DWORD index = 0;
  if (GetBestInterfaceEx(reinterpret_cast<sockaddr*>(&address.storage), &index) != NO_ERROR)
    return std::nullopt;
  return index;
}

}  // namespace

// By the route's interface index; where the system gives none, by the adapter holding the
// source address the route would send from.
Result<NetworkInterface> interfaceToward(const Endpoint& destination) {
  platform::startSockets();
  const Endpoint plain{destination.address.unmapped(), destination.port};
  const std::optional<DWORD> index = bestInterface(plain);
  std::optional<IpAddress> source;
  if (!index) {
    auto local = localAddressToward(plain);
    if (!local)
      return local.error();
    source = local->unmapped();
  }
  auto buffer = adapterList();
  if (!buffer)
    return buffer.error();
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer->data()); a != nullptr;
       a = a->Next) {
    const bool match =
        index ? (plain.address.isV4() ? a->IfIndex : a->Ipv6IfIndex) == *index : holds(*a, *source);
    if (match)
      return describe(*a);
  }
  return Error(index ? "no adapter has interface index " + std::to_string(*index)
                     : "no adapter holds " + source->text());
}

}  // namespace zelvo
