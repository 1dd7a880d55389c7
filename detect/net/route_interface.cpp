#include "detect/net/route_interface.h"

#include "detect/net/udp_socket.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace zelvo {

namespace {

// IANA ifType values, as Windows reports them (ipifcons.h), spelled here so the rule builds and
// is tested on every platform.
constexpr std::uint32_t kIfTypePpp = 23;
constexpr std::uint32_t kIfTypePropVirtual = 53;  // Wintun, and with it WireGuard for Windows
constexpr std::uint32_t kIfTypeTunnel = 131;      // Teredo, 6to4, IP-HTTPS and the like

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool startsWithAny(const std::string& text, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](std::string_view p) { return text.starts_with(p); });
}

bool containsAny(const std::string& text, std::initializer_list<std::string_view> parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [&](std::string_view p) { return text.find(p) != std::string::npos; });
}

}  // namespace

bool isTunnel(const NetworkInterface& link) {
  if (link.ifType == kIfTypePpp || link.ifType == kIfTypePropVirtual ||
      link.ifType == kIfTypeTunnel) {
    return true;
  }
  // TAP-Windows presents itself as Ethernet: only its driver's name gives it away.
  if (containsAny(lowered(link.description),
                  {"wintun", "tap-windows", "tap-win32", "wireguard", "openvpn"})) {
    return true;
  }
  const std::string name = lowered(link.name);
  if (startsWithAny(name, {"tun", "tap", "wg", "ppp"}))
    return true;
  // VPN clients name their devices freely (tailscale0, nordlynx, proton0), but every tun and
  // WireGuard device is point-to-point. So is a cellular modem in raw-IP mode, whose one peer is
  // the carrier's own network, not a tunnel to someone else's (wwan0, wwp0s20u4, rmnet0).
  return link.pointToPoint && !startsWithAny(name, {"ww", "rmnet"});
}

// By the interface holding the source address a connected socket gets, which is what the
// datagrams really leave from (Linux picks it from the route's interface): Wine's
// GetBestInterfaceEx names the default route's interface even where a VPN's 0/1 and 128/1 routes
// send elsewhere. A source address held twice (rare, and then usually the same link) names the
// first. The routing table's index only where no interface lists that address.
Result<NetworkInterface> interfaceToward(const Endpoint& destination) {
  const Endpoint plain{destination.address.unmapped(), destination.port};
  auto held = interfaceAddresses();
  if (!held)
    return held.error();
  auto source = localAddressToward(plain);
  if (source) {
    for (const InterfaceAddress& a : *held) {
      if (a.address.unmapped() == source->unmapped())
        return a.link;
    }
  }
  if (const std::optional<std::uint32_t> index = routeTableIndex(plain)) {
    for (const InterfaceAddress& a : *held) {
      if ((plain.address.isV4() ? a.link.index4 : a.link.index6) == *index)
        return a.link;
    }
  }
  if (!source)
    return source.error();
  return Error("no interface holds " + source->unmapped().text());
}

}  // namespace zelvo
