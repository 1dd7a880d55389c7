// Double NAT and carrier-grade NAT, decided from what was observed: one plain function over
// recorded values, so every rule can be checked from a table.
#pragma once

#include <optional>
#include <string>

#include "detect/base/endpoint.h"
#include "detect/base/message.h"

namespace zelvo {

struct NatLayerObservations {
  // The external address the gateway itself reports (NAT-PMP, or UPnP from the gateway's own
  // device while its WAN connection is up).
  std::optional<IpAddress> routerExternal;
  // The router answered but named no address: UPnP with an empty one, or NAT-PMP result 3
  // ("network failure"). A WAN side that is down looks the same as one holding a reserved address
  // (miniupnpd hides those), so alone this is no evidence either way; on the path where the
  // server saw a public IPv4 address the WAN side is up, and a second NAT stands beyond it.
  bool routerWithoutPublicAddress = false;
  // The address a STUN server saw.
  std::optional<IpAddress> stunMapped;
  // The router one hop behind the default gateway (TTL-limited probe toward the STUN server).
  std::optional<IpAddress> hopBehindRouter;
  // The report's NAT flag: false when the STUN server saw this host's own address.
  std::optional<bool> nat;
  // This host's own address toward the STUN server and toward the gateway. The router's findings
  // describe the path to the server only when the two are the same: a VPN's split default routes,
  // or a server of the other address family, take another way out.
  std::optional<IpAddress> localTowardServer;
  std::optional<IpAddress> localTowardGateway;
};

struct NatLayerVerdict {
  std::optional<bool> doubleNat;  // nothing: unknown
  std::optional<bool> cgnat;
  Message reason{MessageId::RouterReasonNoExternal};  // names the observation the answers rest on
};

NatLayerVerdict assessNatLayers(const NatLayerObservations& seen);

// Whether the hop behind the router could still change the answer: the observations judged with
// no hop and with a hop of each kind disagree. Where they all agree, a silent hop probe is not
// worth waiting for.
bool hopCouldChangeLayers(const NatLayerObservations& seen);

}  // namespace zelvo
