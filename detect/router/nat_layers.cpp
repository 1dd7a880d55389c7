#include "detect/router/nat_layers.h"

#include "detect/router/address_class.h"

namespace zelvo {

namespace {

bool isShared(const std::optional<IpAddress>& a) {
  return a && classifyAddress(*a) == AddressClass::SharedCgnat;
}

}  // namespace

NatLayerVerdict assessNatLayers(const NatLayerObservations& seen) {
  NatLayerVerdict v;
  // Carrier-grade NAT space anywhere on our side of the mapped address means the provider
  // translates once more: that alone settles both questions.
  if (isShared(seen.routerExternal)) {
    v.doubleNat = v.cgnat = true;
    v.reason = "the router's external address " + seen.routerExternal->text() +
               " is in the carrier-grade NAT range 100.64.0.0/10";
    return v;
  }
  if (isShared(seen.hopBehindRouter)) {
    v.doubleNat = v.cgnat = true;
    v.reason = "the hop behind the router, " + seen.hopBehindRouter->text() +
               ", is in the carrier-grade NAT range 100.64.0.0/10";
    return v;
  }
  if (seen.routerExternal) {
    const AddressClass c = classifyAddress(*seen.routerExternal);
    if (c != AddressClass::Public) {
      v.doubleNat = true;
      v.reason = "the router's external address " + seen.routerExternal->text() + " is " +
                 std::string(addressClassName(c)) + ": another NAT stands behind it";
      return v;
    }
    if (seen.stunMapped && !(seen.stunMapped->unmapped() == seen.routerExternal->unmapped())) {
      v.doubleNat = true;
      v.reason = "the router's external address " + seen.routerExternal->text() +
                 " differs from the address the STUN server saw, " + seen.stunMapped->text();
      return v;
    }
    if (seen.stunMapped) {
      v.doubleNat = v.cgnat = false;
      v.reason = "the router's external address is the public address the STUN server saw";
      return v;
    }
    v.reason = "the router reports the public address " + seen.routerExternal->text() +
               ", but no STUN server confirmed it";
    if (seen.hopBehindRouter && classifyAddress(*seen.hopBehindRouter) == AddressClass::Public)
      v.cgnat = false;
    return v;
  }
  if (seen.routerWithoutPublicAddress) {
    v.doubleNat = true;
    v.reason = "the router answers but says it has no public address";
    if (seen.hopBehindRouter && classifyAddress(*seen.hopBehindRouter) == AddressClass::Public)
      v.cgnat = false;
    return v;
  }
  if (seen.hopBehindRouter && classifyAddress(*seen.hopBehindRouter) == AddressClass::Public) {
    v.cgnat = false;
    v.reason =
        "the router reports no external address; the hop behind it is public, so no "
        "carrier-grade NAT, but a second NAT cannot be ruled out";
    return v;
  }
  v.reason = "neither UPnP nor NAT-PMP reported the router's external address";
  return v;
}

}  // namespace zelvo
