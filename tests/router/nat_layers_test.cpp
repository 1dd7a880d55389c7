// The double NAT / carrier-grade NAT decision, from tables of recorded observations, and how the
// findings of a probe become those observations.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

#include "detect/router/nat_layers.h"
#include "detect/router/router_probe.h"
#include "tests/wording_helpers.h"

namespace zelvo {
namespace {

std::optional<IpAddress> ip(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return IpAddress::v4({a, b, c, d});
}

const auto kPublic = ip(11, 1, 1, 2);
const auto kOtherPublic = ip(11, 9, 9, 9);
const auto kShared = ip(100, 64, 0, 2);
const auto kPrivate = ip(192, 168, 0, 2);
const auto kTenNet = ip(10, 20, 0, 1);
const auto kDocumentation = ip(203, 0, 113, 2);
const auto kDsLite = ip(192, 0, 0, 2);  // a B4's side of a DS-Lite tunnel (RFC 6333)
const auto kLinkLocal = ip(169, 254, 7, 1);
const auto kUnspecified = ip(0, 0, 0, 0);
const auto kLan = ip(192, 168, 1, 2);  // this host toward the gateway
const auto kTunnel = ip(10, 8, 0, 2);  // this host toward the server through a VPN
const auto kLanV6 = IpAddress::v6({0x20, 0x01, 0x04, 0x70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2});
const std::optional<IpAddress> kNone;

// The observations of one row, named as they are set.
struct Seen : NatLayerObservations {
  Seen& router(std::optional<IpAddress> a) { return routerExternal = a, *this; }
  Seen& hidden() { return routerWithoutPublicAddress = true, *this; }
  Seen& mapped(std::optional<IpAddress> a) { return stunMapped = a, *this; }
  Seen& hop(std::optional<IpAddress> a) { return hopBehindRouter = a, *this; }
  Seen& nat(bool n) { return NatLayerObservations::nat = n, *this; }
  Seen& towardServer(std::optional<IpAddress> a) { return localTowardServer = a, *this; }
  Seen& towardGateway(std::optional<IpAddress> a) { return localTowardGateway = a, *this; }
  // The path to the STUN server leaves through the gateway, behind a NAT.
  Seen& onPath() { return nat(true).towardServer(kLan).towardGateway(kLan); }
};

TEST(NatLayers, DecisionTable) {
  constexpr std::optional<bool> yes = true, no = false, unknown = std::nullopt;
  struct Case {
    const char* name;
    NatLayerObservations seen;
    std::optional<bool> doubleNat, cgnat;
    std::string namesInReason;  // the observation the answer rests on
  } cases[] = {
      // The comparison of the router's address with the mapped one: proof, on the path only.
      {"router's public address is the mapped one", Seen().router(kPublic).mapped(kPublic).onPath(),
       no, no, "11.1.1.2"},
      {"same, the mapped address IPv4-mapped",
       Seen().router(kPublic).mapped(kPublic->mapped()).onPath(), no, no, "11.1.1.2"},
      {"router's public address differs from the mapped one",
       Seen().router(kPublic).mapped(kOtherPublic).onPath(), yes, unknown, "11.9.9.9"},
      {"router's address differs, the hop behind it shared",
       Seen().router(kPublic).mapped(kOtherPublic).hop(kShared).onPath(), yes, yes, "100.64.0.2"},
      // Item 2: proof wins over a clue.
      {"router's address is the mapped one, the hop behind it shared",
       Seen().router(kPublic).mapped(kPublic).hop(kShared).onPath(), no, no, "11.1.1.2"},
      {"router's address is 0.0.0.0: no evidence",
       Seen().router(kUnspecified).mapped(kPublic).onPath(), unknown, unknown, "0.0.0.0"},
      {"router's address is 0.0.0.0, hop behind it public",
       Seen().router(kUnspecified).mapped(kPublic).hop(kOtherPublic).onPath(), unknown, no,
       "11.9.9.9"},
      // Item 1: the router's findings count only on the path to the server.
      {"split default routes: the server is reached through a tunnel",
       Seen()
           .router(kPublic)
           .mapped(kOtherPublic)
           .hop(kShared)
           .nat(true)
           .towardServer(kTunnel)
           .towardGateway(kLan),
       unknown, unknown, "10.8.0.2"},
      {"split default routes, the router's own address private",
       Seen()
           .router(kPrivate)
           .mapped(kOtherPublic)
           .nat(true)
           .towardServer(kTunnel)
           .towardGateway(kLan),
       unknown, unknown, "10.8.0.2"},
      {"IPv6 server behind a NAT66, the router's address IPv4",
       Seen().router(kPublic).mapped(kLanV6).nat(true).towardServer(kLanV6).towardGateway(kLan),
       unknown, unknown, "2001:470::2"},
      // No NAT toward an IPv6 server says nothing of the IPv4 gateway, which nothing measured.
      {"IPv6 server, no NAT on the way: the IPv4 router untold",
       Seen().router(kPublic).mapped(kLanV6).nat(false).towardServer(kLanV6).towardGateway(kLan),
       unknown, unknown, "2001:470::2"},
      {"no NAT at all, even with a private router address",
       Seen().router(kPrivate).mapped(kPublic).nat(false).towardServer(kPublic).towardGateway(
           kPublic),
       no, no, "11.1.1.2"},
      {"the router's address of the other family is not compared",
       Seen().router(kPublic).mapped(kLanV6).nat(true), unknown, unknown, "other family"},
      {"nor when the local addresses look alike", Seen().router(kPublic).mapped(kLanV6).onPath(),
       unknown, unknown, "other family"},
      {"where the path goes is not known: no comparison",
       Seen().router(kPublic).mapped(kOtherPublic).nat(true), unknown, unknown, "path"},
      {"the address toward the gateway not known: no comparison",
       Seen().router(kPublic).mapped(kOtherPublic).nat(true).towardServer(kLan), unknown, unknown,
       "path"},
      {"an unknown NAT flag is no proof of none",
       Seen().router(kPublic).mapped(kOtherPublic).towardServer(kLan).towardGateway(kLan), yes,
       unknown, "11.9.9.9"},
      // The router's own address, which needs no STUN answer.
      {"router's address private", Seen().router(kPrivate).mapped(kPublic).onPath(), yes, unknown,
       "192.168.0.2"},
      {"router's address private, no STUN answer", Seen().router(kPrivate), yes, unknown,
       "192.168.0.2"},
      {"router's address reserved (documentation)",
       Seen().router(kDocumentation).mapped(kPublic).onPath(), yes, unknown, "203.0.113.2"},
      {"router's address DS-Lite's, no STUN answer", Seen().router(kDsLite), yes, unknown,
       "192.0.0.2"},
      {"router's address link-local, no STUN answer", Seen().router(kLinkLocal), yes, unknown,
       "169.254.7.1"},
      {"router's address in the shared space", Seen().router(kShared).mapped(kPublic).onPath(), yes,
       yes, "100.64.0.2"},
      {"router's address in the shared space, nothing else known", Seen().router(kShared), yes, yes,
       "100.64.0.2"},
      {"router's address private, the hop behind it shared: the router decides double NAT, the hop "
       "CGNAT",
       Seen().router(kPrivate).mapped(kPublic).hop(kShared).onPath(), yes, yes, "192.168.0.2"},
      {"router's address private, no STUN answer, the hop behind it shared",
       Seen().router(kPrivate).hop(kShared), yes, yes, "100.64.0.2"},
      {"router's address private (10.x), the hop behind it private",
       Seen().router(kTenNet).mapped(kPublic).hop(kPrivate).onPath(), yes, unknown, "10.20.0.1"},
      // A router that names no address: no evidence by itself, but on the path where the server
      // saw a public address, the router's own WAN side holds none, so a NAT stands beyond it.
      {"router hides its address, no STUN answer", Seen().hidden(), unknown, unknown, "no address"},
      {"router hides its address, the server saw a public one",
       Seen().hidden().mapped(kPublic).onPath(), yes, unknown, "11.1.1.2"},
      {"router hides its address, the server saw a public one, hop behind it shared",
       Seen().hidden().mapped(kPublic).hop(kShared).onPath(), yes, yes, "100.64.0.2"},
      {"router hides its address, the server saw a public one, hop behind it public",
       Seen().hidden().mapped(kPublic).hop(kOtherPublic).onPath(), yes, unknown, "11.1.1.2"},
      {"router hides its address, the server saw a public one, hop behind it private (10.x)",
       Seen().hidden().mapped(kPublic).hop(kTenNet).onPath(), yes, unknown, "11.1.1.2"},
      {"router hides its address, the path to the server not known",
       Seen().hidden().mapped(kPublic).nat(true), unknown, unknown, "no address"},
      {"router hides its address, the server saw a shared one",
       Seen().hidden().mapped(kShared).onPath(), unknown, unknown, "no address"},
      {"router hides its IPv4 address, the server saw an IPv6 one",
       Seen().hidden().mapped(kLanV6).onPath(), unknown, unknown, "no address"},
      {"no router answer, hop behind the gateway shared",
       Seen().mapped(kPublic).hop(kShared).onPath(), yes, yes, "100.64.0.2"},
      {"no router answer, hop behind the gateway public",
       Seen().mapped(kPublic).hop(kOtherPublic).onPath(), unknown, no, "11.9.9.9"},
      {"no router answer, hop behind the gateway private",
       Seen().mapped(kPublic).hop(kPrivate).onPath(), unknown, unknown, "192.168.0.2"},
      {"nothing at all", Seen(), unknown, unknown, "UPnP"},
      // The router's claim of a public address alone, unconfirmed.
      {"router's public address, no STUN answer", Seen().router(kPublic), unknown, unknown,
       "11.1.1.2"},
      {"router's public address, no STUN answer, hop public",
       Seen().router(kPublic).hop(kOtherPublic), unknown, no, "11.9.9.9"},
      {"router's public address, no STUN answer, hop shared: the clues disagree",
       Seen().router(kPublic).hop(kShared), unknown, unknown, "100.64.0.2"},
  };
  for (const Case& c : cases) {
    const NatLayerVerdict v = assessNatLayers(c.seen);
    const std::string reason = test::english(v.reason);
    EXPECT_EQ(v.doubleNat, c.doubleNat) << c.name << ": " << reason;
    EXPECT_EQ(v.cgnat, c.cgnat) << c.name << ": " << reason;
    EXPECT_NE(reason.find(c.namesInReason), std::string::npos) << c.name << ": " << reason;
    // The same ground in Chinese names the same address.
    const std::string chinese = test::chinese(v.reason);
    EXPECT_TRUE(test::hasCjk(chinese)) << chinese;
    EXPECT_FALSE(test::hasCjk(reason)) << reason;
    if (std::isdigit(static_cast<unsigned char>(c.namesInReason[0])) != 0) {
      EXPECT_NE(chinese.find(c.namesInReason), std::string::npos) << c.name << ": " << chinese;
    }
  }
}

// The hop probe's copy after the first goes out only where the hop could still change the
// answer: a waiting run for a hop that can only repeat what the router already proved is time lost.
TEST(NatLayers, WhenTheHopCouldStillChangeTheAnswer) {
  struct Case {
    const char* name;
    NatLayerObservations seen;
    bool hopMatters;
  } cases[] = {
      {"the router's address is the mapped one", Seen().router(kPublic).mapped(kPublic).onPath(),
       false},
      {"the router's own address is in shared space", Seen().router(kShared).onPath(), false},
      {"the router differs from the mapped address: whose NAT, only the hop tells",
       Seen().router(kPrivate).mapped(kPublic).onPath(), true},
      {"the router names no address: only the hop is left", Seen().mapped(kPublic).onPath(), true},
      {"a hidden router behind a public mapped address", Seen().hidden().mapped(kPublic).onPath(),
       true},
      {"the path leaves by a VPN: nothing here speaks of this router",
       Seen().router(kPrivate).mapped(kPublic).nat(true).towardServer(kTunnel).towardGateway(kLan),
       false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hopCouldChangeLayers(c.seen), c.hopMatters) << c.name;
}

TEST(NatLayers, ObservationsFromFindings) {
  const StunSideSeen stun{kPublic, true, kLan};
  RouterFindings f;
  f.gateway = ip(192, 168, 1, 1);
  // NAT-PMP's "network failure" and UPnP's connected-but-empty both mean "no public address".
  f.natPmp.found = true;
  f.natPmp.result = 3;
  EXPECT_TRUE(observationsFrom(f, stun).routerWithoutPublicAddress);
  f.natPmp = {};
  f.upnp.found = true;
  f.upnp.device = f.gateway;
  f.upnp.externalEmpty = true;
  f.upnp.connected = false;
  EXPECT_FALSE(observationsFrom(f, stun).routerWithoutPublicAddress)
      << "a disconnected WAN has no address for another reason";
  f.upnp.connected = true;
  EXPECT_TRUE(observationsFrom(f, stun).routerWithoutPublicAddress);
}

TEST(NatLayers, RouterAddressOnlyFromTheGatewayItself) {
  const StunSideSeen stun{kPublic, true, kLan};
  RouterFindings f;
  f.gateway = ip(192, 168, 1, 1);
  f.upnp.found = true;
  f.upnp.connected = true;
  f.upnp.external = kPublic;
  // A UPnP device elsewhere on the LAN (a repeater, a second router) speaks for its own WAN.
  f.upnp.device = ip(192, 168, 1, 7);
  EXPECT_EQ(observationsFrom(f, stun).routerExternal, kNone);
  f.upnp.device = f.gateway;
  EXPECT_EQ(observationsFrom(f, stun).routerExternal, kPublic);
  // A WAN connection that is not up names a stale address, or none.
  f.upnp.connected = false;
  EXPECT_EQ(observationsFrom(f, stun).routerExternal, kNone);
  // NAT-PMP answers from the gateway's address by construction, and is asked first.
  f.upnp.connected = true;
  f.natPmp.found = true;
  f.natPmp.result = 0;
  f.natPmp.external = kOtherPublic;
  EXPECT_EQ(observationsFrom(f, stun).routerExternal, kOtherPublic);
}

TEST(NatLayers, ObservationsCarryThePath) {
  RouterFindings f;
  f.gateway = ip(192, 168, 1, 1);
  f.localTowardGateway = kLan;
  const NatLayerObservations seen = observationsFrom(f, StunSideSeen{kPublic, false, kTunnel});
  EXPECT_EQ(seen.stunMapped, kPublic);
  EXPECT_EQ(seen.nat, false);
  EXPECT_EQ(seen.localTowardServer, kTunnel);
  EXPECT_EQ(seen.localTowardGateway, kLan);
  // Only a time-exceeded report is a hop.
  f.hop = HopReport{HopReport::Kind::Reached, *kShared};
  EXPECT_FALSE(observationsFrom(f, {}).hopBehindRouter);
  f.hop = HopReport{HopReport::Kind::TimeExceeded, *kShared};
  EXPECT_EQ(observationsFrom(f, {}).hopBehindRouter, kShared);
}

}  // namespace
}  // namespace zelvo
