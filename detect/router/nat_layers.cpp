#include "detect/router/nat_layers.h"

#include <algorithm>
#include <array>

#include "detect/router/address_class.h"

namespace zelvo {

namespace {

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

NatLayerVerdict verdict(std::optional<bool> doubleNat, std::optional<bool> cgnat, Message reason) {
  return NatLayerVerdict{doubleNat, cgnat, std::move(reason)};
}

// The reason with what the hop behind the router adds to it.
Message withHop(MessageId id, Message reason, const IpAddress& hop) {
  return Message(id, {std::move(reason), hop.text()});
}

// The proof: the router's external address set beside the one the server saw. Only on the path
// through the gateway and within one address family; nothing when they cannot be compared.
std::optional<NatLayerVerdict> compared(const NatLayerObservations& seen, const IpAddress& external,
                                        Path path) {
  if (path != Path::ThroughGateway || !seen.stunMapped || !sameFamily(external, *seen.stunMapped))
    return std::nullopt;
  if (external == *seen.stunMapped)
    return verdict(false, false, Message(MessageId::RouterReasonSameAsStun, {external.text()}));
  Message reason(MessageId::RouterReasonDiffersFromStun,
                 {external.text(), seen.stunMapped->text()});
  if (classifyAddress(external) == AddressClass::SharedCgnat)
    return verdict(true, true, Message(MessageId::RouterReasonPlusRouterInCgnat, {reason}));
  if (isClass(seen.hopBehindRouter, AddressClass::SharedCgnat))
    return verdict(true, true,
                   withHop(MessageId::RouterReasonPlusHopInCgnat, reason, *seen.hopBehindRouter));
  return verdict(true, std::nullopt, Message(MessageId::RouterReasonPlusWhoseUntold, {reason}));
}

// Why the router's public address could not be set beside the server's.
Message whyNotCompared(const NatLayerObservations& seen, const IpAddress& external) {
  if (!seen.stunMapped)
    return Message(MessageId::RouterReasonPublicButNoStun, {external.text()});
  if (!sameFamily(*seen.stunMapped, external)) {
    return Message(MessageId::RouterReasonPublicButOtherFamily,
                   {external.text(), seen.stunMapped->text()});
  }
  return Message(MessageId::RouterReasonPublicButPathUnknown, {external.text()});
}

// The router's own address, when it cannot be compared with the server's.
NatLayerVerdict fromRouterAddress(const NatLayerObservations& seen, const IpAddress& external) {
  const AddressClass c = classifyAddress(external);
  const std::optional<IpAddress>& hop = seen.hopBehindRouter;
  if (c == AddressClass::SharedCgnat)
    return verdict(true, true, Message(MessageId::RouterReasonInCgnat, {external.text()}));
  if (c != AddressClass::Public) {
    Message reason(MessageId::RouterReasonNotPublic,
                   {external.text(), Message(addressClassName(c))});
    // A private WAN address says nothing of whose NAT that is: providers use 10/8 too.
    if (isClass(hop, AddressClass::SharedCgnat))
      return verdict(true, true, withHop(MessageId::RouterReasonPlusHopInCgnat, reason, *hop));
    return verdict(true, std::nullopt, Message(MessageId::RouterReasonPlusWhoseUntold, {reason}));
  }
  Message reason = whyNotCompared(seen, external);
  if (isClass(hop, AddressClass::Public))
    return verdict(std::nullopt, false,
                   withHop(MessageId::RouterReasonPlusHopPublic, reason, *hop));
  if (isClass(hop, AddressClass::SharedCgnat)) {
    return verdict(std::nullopt, std::nullopt,
                   withHop(MessageId::RouterReasonPlusHopDisagrees, reason, *hop));
  }
  return verdict(std::nullopt, std::nullopt, reason);
}

// A router that names no public address passes traffic that the server saw come from a public
// one: its WAN side holds a reserved address (miniupnpd hides those), not a WAN that is down, and
// the NAT that gave the public address stands beyond it. Whose it is only the hop can tell.
std::optional<NatLayerVerdict> beyondAHiddenRouter(const NatLayerObservations& seen, Path path) {
  if (!seen.routerWithoutPublicAddress || path != Path::ThroughGateway || !seen.stunMapped)
    return std::nullopt;
  const IpAddress mapped = seen.stunMapped->unmapped();
  // The router speaks of its IPv4 side only; an IPv6 path says nothing of it.
  if (!mapped.isV4() || classifyAddress(mapped) != AddressClass::Public)
    return std::nullopt;
  Message reason(MessageId::RouterReasonNoAddressBehindPublic, {mapped.text()});
  if (isClass(seen.hopBehindRouter, AddressClass::SharedCgnat)) {
    return verdict(true, true,
                   withHop(MessageId::RouterReasonPlusHopInCgnat, reason, *seen.hopBehindRouter));
  }
  return verdict(true, std::nullopt, Message(MessageId::RouterReasonPlusWhoseUntold, {reason}));
}

// No usable address from the router: only the hop behind it is left, a clue and no proof.
NatLayerVerdict fromHop(const NatLayerObservations& seen) {
  Message reason(MessageId::RouterReasonNoExternal);
  if (isClass(seen.routerExternal, AddressClass::Unspecified))
    reason = Message(MessageId::RouterReasonUnspecified, {seen.routerExternal->text()});
  else if (seen.routerWithoutPublicAddress)
    reason = Message(MessageId::RouterReasonNoAddress);
  const std::optional<IpAddress>& hop = seen.hopBehindRouter;
  if (!hop)
    return verdict(std::nullopt, std::nullopt, reason);
  const AddressClass c = classifyAddress(*hop);
  if (c == AddressClass::SharedCgnat)
    return verdict(true, true, withHop(MessageId::RouterReasonPlusHopInCgnat, reason, *hop));
  if (c == AddressClass::Public) {
    return verdict(std::nullopt, false,
                   withHop(MessageId::RouterReasonPlusHopPublicNoProof, reason, *hop));
  }
  // A private hop may be a second home router, a provider's NAT on 10/8, or a provider's plain
  // routers numbered privately: it proves none of them.
  return verdict(std::nullopt, std::nullopt,
                 Message(MessageId::RouterReasonPlusHopPrivate,
                         {reason, hop->text(), Message(addressClassName(c))}));
}

}  // namespace

NatLayerVerdict assessNatLayers(const NatLayerObservations& seen) {
  // A path that leaves elsewhere (another family, a VPN) says nothing of this router, not even
  // where it shows no NAT.
  const Path path = pathToServer(seen);
  if (path == Path::Elsewhere) {
    return verdict(std::nullopt, std::nullopt,
                   Message(MessageId::RouterReasonOtherPath,
                           {seen.localTowardServer->text(), seen.localTowardGateway->text()}));
  }
  // No NAT at all on the way to the server outranks whatever the router says of itself.
  if (seen.nat == false) {
    const std::optional<IpAddress>& own =
        seen.stunMapped ? seen.stunMapped : seen.localTowardServer;
    return verdict(
        false, false,
        Message(MessageId::RouterReasonNoNat, {own ? " " + own->text() : std::string()}));
  }
  const std::optional<IpAddress>& external = seen.routerExternal;
  if (!external || isClass(external, AddressClass::Unspecified)) {
    if (auto beyond = beyondAHiddenRouter(seen, path))
      return *beyond;
    return fromHop(seen);
  }
  if (auto proof = compared(seen, *external, path))
    return *proof;
  return fromRouterAddress(seen, *external);
}

bool hopCouldChangeLayers(const NatLayerObservations& seen) {
  // One hop of each class the decision tells apart: shared (carrier-grade) space, private space
  // and any public address.
  const std::array<IpAddress, 3> hops = {IpAddress::v4({100, 64, 0, 1}),
                                         IpAddress::v4({10, 0, 0, 1}), IpAddress::v4({9, 9, 9, 9})};
  NatLayerObservations without = seen;
  without.hopBehindRouter.reset();
  const NatLayerVerdict alone = assessNatLayers(without);
  return std::any_of(hops.begin(), hops.end(), [&](const IpAddress& hop) {
    NatLayerObservations with = seen;
    with.hopBehindRouter = hop;
    const NatLayerVerdict v = assessNatLayers(with);
    return v.doubleNat != alone.doubleNat || v.cgnat != alone.cgnat;
  });
}

}  // namespace zelvo
