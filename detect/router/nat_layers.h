// Double NAT and carrier-grade NAT, decided from what was observed: one plain function over
// recorded values, so every rule can be checked from a table.
#pragma once

#include <optional>
#include <string>

#include "detect/base/endpoint.h"

namespace zelvo {

struct NatLayerObservations {
  // The external address the router itself reports (UPnP or NAT-PMP).
  std::optional<IpAddress> routerExternal;
  // The router answered but says it has no public address: UPnP "Connected" with an empty
  // external address, or NAT-PMP result 3 ("network failure"). miniupnpd does that when its WAN
  // side holds a reserved address.
  bool routerWithoutPublicAddress = false;
  // The address a STUN server saw.
  std::optional<IpAddress> stunMapped;
  // The router one hop behind the default gateway (TTL-limited probe).
  std::optional<IpAddress> hopBehindRouter;
};

struct NatLayerVerdict {
  std::optional<bool> doubleNat;  // nothing: unknown
  std::optional<bool> cgnat;
  std::string reason;  // one sentence, for the report
};

NatLayerVerdict assessNatLayers(const NatLayerObservations& seen);

}  // namespace zelvo
