// The double NAT / carrier-grade NAT decision, from tables of recorded observations, and how the
// findings of a probe become those observations.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "detect/router/nat_layers.h"
#include "detect/router/router_probe.h"

namespace zelvo {
namespace {

std::optional<IpAddress> ip(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return IpAddress::v4({a, b, c, d});
}

const auto kPublic = ip(11, 1, 1, 2);
const auto kOtherPublic = ip(11, 9, 9, 9);
const auto kShared = ip(100, 64, 0, 2);
const auto kPrivate = ip(192, 168, 0, 2);
const auto kDocumentation = ip(203, 0, 113, 2);
const std::optional<IpAddress> kNone;

TEST(NatLayers, DecisionTable) {
  constexpr std::optional<bool> yes = true, no = false, unknown = std::nullopt;
  struct Case {
    const char* name;
    NatLayerObservations seen;
    std::optional<bool> doubleNat, cgnat;
  } cases[] = {
      {"router's public address is the mapped one", {kPublic, false, kPublic, kNone}, no, no},
      {"same, the mapped address IPv4-mapped", {kPublic, false, kPublic->mapped(), kNone}, no, no},
      {"router's public address differs from the mapped one",
       {kPublic, false, kOtherPublic, kNone},
       yes,
       unknown},
      {"router's address private", {kPrivate, false, kPublic, kNone}, yes, unknown},
      {"router's address reserved (documentation)",
       {kDocumentation, false, kPublic, kNone},
       yes,
       unknown},
      {"router's address in the shared space", {kShared, false, kPublic, kNone}, yes, yes},
      {"router's address in the shared space, nothing else known",
       {kShared, false, kNone, kNone},
       yes,
       yes},
      {"router hides its address, hop behind it shared", {kNone, true, kPublic, kShared}, yes, yes},
      {"router hides its address, hop behind it public",
       {kNone, true, kPublic, kOtherPublic},
       yes,
       no},
      {"router hides its address, nothing more", {kNone, true, kPublic, kNone}, yes, unknown},
      {"no router answer, hop behind the gateway shared",
       {kNone, false, kPublic, kShared},
       yes,
       yes},
      {"no router answer, hop behind the gateway public",
       {kNone, false, kPublic, kOtherPublic},
       unknown,
       no},
      {"no router answer, hop behind the gateway private",
       {kNone, false, kPublic, kPrivate},
       unknown,
       unknown},
      {"nothing at all", {kNone, false, kNone, kNone}, unknown, unknown},
      {"router's public address, no STUN answer", {kPublic, false, kNone, kNone}, unknown, unknown},
      {"router's public address, no STUN answer, hop public",
       {kPublic, false, kNone, kOtherPublic},
       unknown,
       no},
  };
  for (const Case& c : cases) {
    const NatLayerVerdict v = assessNatLayers(c.seen);
    EXPECT_EQ(v.doubleNat, c.doubleNat) << c.name;
    EXPECT_EQ(v.cgnat, c.cgnat) << c.name;
    EXPECT_FALSE(v.reason.empty()) << c.name;
  }
}

TEST(NatLayers, ObservationsFromFindings) {
  RouterFindings f;
  // NAT-PMP's "network failure" and UPnP's connected-but-empty both mean "no public address".
  f.natPmp.found = true;
  f.natPmp.result = 3;
  EXPECT_TRUE(observationsFrom(f, kPublic).routerWithoutPublicAddress);
  f.natPmp = {};
  f.upnp.found = true;
  f.upnp.externalEmpty = true;
  f.upnp.connected = false;
  EXPECT_FALSE(observationsFrom(f, kPublic).routerWithoutPublicAddress)
      << "a disconnected WAN has no address for another reason";
  f.upnp.connected = true;
  EXPECT_TRUE(observationsFrom(f, kPublic).routerWithoutPublicAddress);

  // UPnP's address first, NAT-PMP's when UPnP has none; only a time-exceeded report is a hop.
  f = {};
  f.natPmp.external = kOtherPublic;
  EXPECT_EQ(observationsFrom(f, kNone).routerExternal, kOtherPublic);
  f.upnp.external = kPublic;
  EXPECT_EQ(observationsFrom(f, kNone).routerExternal, kPublic);
  f.hop = HopReport{HopReport::Kind::Reached, *kShared};
  EXPECT_FALSE(observationsFrom(f, kNone).hopBehindRouter);
  f.hop = HopReport{HopReport::Kind::TimeExceeded, *kShared};
  EXPECT_EQ(observationsFrom(f, kNone).hopBehindRouter, kShared);
}

}  // namespace
}  // namespace zelvo
