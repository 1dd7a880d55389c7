#include "detect/router/nat_layers.h"

#include "detect/router/address_class.h"

namespace zelvo {

namespace {

constexpr const char* kSharedRange = "the carrier-grade NAT range 100.64.0.0/10";

enum class Path { ThroughGateway, Elsewhere, Unknown };

// Same local address toward both: the path to the server leaves through the gateway's link.
Path pathToServer(const NatLayerObservations& seen) {
  if (!seen.localTowardServer || !seen.localTowardGateway)
    return Path::Unknown;
  return seen.localTowardServer->unmapped() == seen.localTowardGateway->unmapped()
             ? Path::ThroughGateway
             : Path::Elsewhere;
}

bool sameFamily(const IpAddress& a, const IpAddress& b) {
  return a.unmapped().isV4() == b.unmapped().isV4();
}

bool isClass(const std::optional<IpAddress>& a, AddressClass c) {
  return a && classifyAddress(*a) == c;
}

NatLayerVerdict verdict(std::optional<bool> doubleNat, std::optional<bool> cgnat,
                        std::string reason) {
  return NatLayerVerdict{doubleNat, cgnat, std::move(reason)};
}

std::string hopText(const IpAddress& hop) {
  return "the hop behind the router, " + hop.text() + ", ";
}

// The proof: the router's external address set beside the one the server saw. Only on the path
// through the gateway and within one address family; nothing when they cannot be compared.
std::optional<NatLayerVerdict> compared(const NatLayerObservations& seen, const IpAddress& external,
                                        Path path) {
  if (path != Path::ThroughGateway || !seen.stunMapped || !sameFamily(external, *seen.stunMapped))
    return std::nullopt;
  const std::string router = "the router's external address " + external.text();
  if (external == *seen.stunMapped) {
    return verdict(false, false,
                   router + " is the address the STUN server saw: one NAT, the router's own");
  }
  std::string reason = router + " differs from the address the STUN server saw, " +
                       seen.stunMapped->text() + ": another NAT stands further out";
  if (classifyAddress(external) == AddressClass::SharedCgnat)
    return verdict(true, true, reason + ", and the router's address is in " + kSharedRange);
  if (isClass(seen.hopBehindRouter, AddressClass::SharedCgnat)) {
    return verdict(true, true,
                   reason + "; " + hopText(*seen.hopBehindRouter) + "is in " + kSharedRange);
  }
  return verdict(true, std::nullopt, reason + "; whether it is the provider's cannot be told");
}

// Why the router's public address could not be set beside the server's.
std::string whyNotCompared(const NatLayerObservations& seen) {
  if (!seen.stunMapped)
    return "no STUN server answered to confirm it";
  if (!sameFamily(*seen.stunMapped, *seen.routerExternal))
    return "the STUN server saw an address of the other family, " + seen.stunMapped->text();
  return "whether the path to the STUN server goes through the router is not known";
}

// The router's own address, when it cannot be compared with the server's.
NatLayerVerdict fromRouterAddress(const NatLayerObservations& seen, const IpAddress& external) {
  const std::string router = "the router's external address " + external.text();
  const AddressClass c = classifyAddress(external);
  const std::optional<IpAddress>& hop = seen.hopBehindRouter;
  if (c == AddressClass::SharedCgnat)
    return verdict(true, true, router + " is in " + kSharedRange);
  if (c != AddressClass::Public) {
    std::string reason =
        router + " is " + std::string(addressClassName(c)) + ": another NAT stands behind it";
    // A private WAN address says nothing of whose NAT that is: providers use 10/8 too.
    if (isClass(hop, AddressClass::SharedCgnat))
      return verdict(true, true, reason + "; " + hopText(*hop) + "is in " + kSharedRange);
    return verdict(true, std::nullopt, reason + "; whether it is the provider's cannot be told");
  }
  const std::string reason =
      "the router reports the public address " + external.text() + ", but " + whyNotCompared(seen);
  if (isClass(hop, AddressClass::Public)) {
    return verdict(std::nullopt, false,
                   reason + "; " + hopText(*hop) + "is public, so no carrier-grade NAT");
  }
  if (isClass(hop, AddressClass::SharedCgnat)) {
    return verdict(std::nullopt, std::nullopt,
                   reason + "; " + hopText(*hop) + "is in " + kSharedRange +
                       ": the two disagree, so neither is taken");
  }
  return verdict(std::nullopt, std::nullopt, reason);
}

// No usable address from the router: only the hop behind it is left, a clue and no proof.
NatLayerVerdict fromHop(const NatLayerObservations& seen) {
  std::string reason;
  if (isClass(seen.routerExternal, AddressClass::Unspecified))
    reason = "the router reports its external address as " + seen.routerExternal->text() +
             ", which tells neither way";
  else if (seen.routerWithoutPublicAddress)
    reason = "the router answers but names no address, which tells neither way";
  else
    reason = "neither UPnP nor NAT-PMP reported the router's external address";
  const std::optional<IpAddress>& hop = seen.hopBehindRouter;
  if (!hop)
    return verdict(std::nullopt, std::nullopt, reason);
  const AddressClass c = classifyAddress(*hop);
  if (c == AddressClass::SharedCgnat)
    return verdict(true, true, reason + "; " + hopText(*hop) + "is in " + kSharedRange);
  if (c == AddressClass::Public) {
    return verdict(std::nullopt, false,
                   reason + "; " + hopText(*hop) +
                       "is public, so no carrier-grade NAT, but a second NAT cannot be ruled out");
  }
  // A private hop may be a second home router, a provider's NAT on 10/8, or a provider's plain
  // routers numbered privately: it proves none of them.
  return verdict(std::nullopt, std::nullopt,
                 reason + "; " + hopText(*hop) + "is " + std::string(addressClassName(c)) +
                     ", which a second NAT, a carrier-grade NAT and a provider's own routers "
                     "all may use");
}

}  // namespace

NatLayerVerdict assessNatLayers(const NatLayerObservations& seen) {
  // No NAT at all on the way to the server outranks whatever the router says of itself.
  if (seen.nat == false) {
    const std::optional<IpAddress>& own =
        seen.stunMapped ? seen.stunMapped : seen.localTowardServer;
    return verdict(false, false,
                   "the STUN server saw this host's own address" +
                       (own ? " " + own->text() : std::string()) + ": no NAT stands in the way");
  }
  const Path path = pathToServer(seen);
  if (path == Path::Elsewhere) {
    return verdict(std::nullopt, std::nullopt,
                   "this host reaches the STUN server from " + seen.localTowardServer->text() +
                       " but the gateway from " + seen.localTowardGateway->text() +
                       ": the router is not on that path, so its findings do not describe it");
  }
  const std::optional<IpAddress>& external = seen.routerExternal;
  if (!external || isClass(external, AddressClass::Unspecified))
    return fromHop(seen);
  if (auto proof = compared(seen, *external, path))
    return *proof;
  return fromRouterAddress(seen, *external);
}

}  // namespace zelvo
