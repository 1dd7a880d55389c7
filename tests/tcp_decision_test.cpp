// The report's TCP mapping from tables of what each connection saw: the UDP rule on TCP's views,
// a primary that refused or stayed silent as the one reason, and the fake full cone beside UDP.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "detect/report/tcp_decision.h"
#include "tests/stun_bytes.h"
#include "tests/wording_helpers.h"

namespace zelvo {
namespace {

using test::endpointOf;
using test::english;

const Endpoint kPrimary = endpointOf({198, 51, 100, 10}, 3478);           // A1:P1
const Endpoint kAlternate = endpointOf({198, 51, 100, 11}, 3479);         // A2:P2
const Endpoint kAlternateAddress = endpointOf({198, 51, 100, 11}, 3478);  // A2:P1
const Endpoint kAlternatePort = endpointOf({198, 51, 100, 10}, 3479);     // A1:P2
// Port 40000 is what port preservation is judged against: a primary view mapped to 40000 counts as
// kept, 51000 does not.
const Endpoint kLocal = endpointOf({10, 0, 0, 2}, 40000);

// The public address is the same for every view, so only the port can make two views differ.
Seen mappedTo(const Endpoint& from, std::uint16_t port) {
  return Answer{from, std::nullopt, endpointOf({203, 0, 113, 2}, port)};
}

// Every view answered, each with the port given (0: silent).
TcpMappingObservations tcpViews(std::uint16_t a1p1, std::uint16_t a2p1, std::uint16_t a2p2,
                                std::uint16_t a1p2) {
  TcpMappingObservations seen;
  // Without this the observations would count as never asked, and the reason would be that TCP was
  // not measured.
  seen.asked = true;
  seen.views.primary = kPrimary;
  seen.views.alternate = kAlternate;
  seen.views.local = kLocal;
  const auto view = [](const Endpoint& from, std::uint16_t port) {
    return port ? mappedTo(from, port) : std::nullopt;
  };
  // The arguments run A1:P1, A2:P1, A2:P2, A1:P2, so the view with both parts changed is third and
  // the port-only one last. Swapping two would turn an address-dependent row into another
  // behaviour.
  seen.views.toPrimary = view(kPrimary, a1p1);
  seen.views.toAlternateAddress = view(kAlternateAddress, a2p1);
  seen.views.toAlternateBoth = view(kAlternate, a2p2);
  seen.views.toAlternatePort = view(kAlternatePort, a1p2);
  return seen;
}

TEST(TcpDecision, JudgesTheTcpMappingAsTheUdpOneAndSaysWhenItIsAFakeFullCone) {
  // No view answered, and the primary's own error is kept beside them; the expected reason must
  // quote it instead of reporting silence.
  TcpMappingObservations refused = tcpViews(0, 0, 0, 0);
  refused.primaryProblem =
      Message(MessageId::EngineTcpFailed, {kPrimary.text(), "connect: connection refused"});
  TcpMappingObservations notAsked;
  struct Case {
    const char* name;
    TcpMappingObservations seen;
    Behaviour udp;
    Behaviour tcp;
    // Empty when the primary gave no view: there is then no mapped port to compare with the local
    // one.
    std::optional<bool> preservation;
    // True only where UDP is endpoint-independent and TCP is measured as dependent; an unknown TCP
    // mapping never sets it.
    bool fakeFullCone;
    std::string reason;  // English; empty: none
  };
  // Ports 51000, 51001, 51001, 51000 give A1 one port and A2 another whatever the destination
  // port, so the mapping depends on the address alone. With 51001 and 51002 the two ports of A2
  // differ as well, so it depends on both. The silent primary stays Unknown though the other three
  // views agree on 40000.
  const Case cases[] = {
      {"one mapping everywhere, the local port kept", tcpViews(40000, 40000, 40000, 40000),
       Behaviour::EndpointIndependent, Behaviour::EndpointIndependent, true, false, ""},
      {"a port per destination beside a UDP full cone", tcpViews(51000, 51001, 51002, 51003),
       Behaviour::EndpointIndependent, Behaviour::AddressAndPortDependent, false, true, ""},
      {"a port per address beside a UDP full cone", tcpViews(51000, 51001, 51001, 51000),
       Behaviour::EndpointIndependent, Behaviour::AddressDependent, false, true, ""},
      {"dependent over both: symmetric, not fake", tcpViews(51000, 51001, 51002, 51003),
       Behaviour::AddressAndPortDependent, Behaviour::AddressAndPortDependent, false, false, ""},
      {"a server that refuses TCP", refused, Behaviour::EndpointIndependent, Behaviour::Unknown,
       std::nullopt, false,
       "198.51.100.10:3478 gave no answer over TCP: TCP to 198.51.100.10:3478: connect: "
       "connection refused"},
      {"a silent primary", tcpViews(0, 40000, 40000, 40000), Behaviour::EndpointIndependent,
       Behaviour::Unknown, std::nullopt, false,
       "198.51.100.10:3478 gave no answer over TCP: no answer within the window"},
      {"turned off", notAsked, Behaviour::EndpointIndependent, Behaviour::Unknown, std::nullopt,
       false, "not measured (--no-tcp)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TcpMappingJudged judged = decideTcpMapping(c.seen, c.udp);
    EXPECT_EQ(judged.measured, c.seen.asked);
    EXPECT_EQ(judged.mapping.behaviour, c.tcp);
    EXPECT_EQ(judged.portPreservation, c.preservation);
    EXPECT_EQ(judged.fakeFullCone, c.fakeFullCone);
    // An absent reason is compared as empty text, so rows with a judged mapping must give none.
    EXPECT_EQ(judged.mapping.reason ? english(*judged.mapping.reason) : "", c.reason);
    // The mapped endpoint comes from the primary view alone: in the silent primary row three other
    // answers do not supply one.
    EXPECT_EQ(judged.mapped.has_value(), c.seen.views.toPrimary.has_value());
  }
}

}  // namespace
}  // namespace zelvo
