// The report and the server check end to end against the loopback fake server: the groups on
// fresh sockets, the filtering socket's one contact, and the wrong-source rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "detect/report/report_run.h"
#include "detect/servers/server_check.h"
#include "tests/fake_resolver.h"
#include "tests/fake_stun_server.h"
#include "tests/wording_helpers.h"

namespace zelvo {
namespace {

using test::Behaviour;
using test::FakeStunServer;
using test::ReceivedRequest;
using test::Responder;
using test::rfc3489;
using test::ScriptedReply;
using test::Source;

// Loopback, and nothing listens there: a NAT's public side that hairpin probes cannot reach.
const Endpoint kPublic = test::endpointOf({127, 0, 0, 3}, 40001);

// The reasons of the STUN part alone: with the router part off (these tests' default, since it
// would ask this machine's own gateway), one more reason says so.
std::vector<std::string> stunReasons(const Report& report) {
  std::vector<std::string> reasons;
  for (const Message& r : report.reasons) {
    if (r.id() != MessageId::ReasonRouterOff && r.id() != MessageId::ReasonRouterNotProbed)
      reasons.push_back(test::english(r));
  }
  return reasons;
}

Report reportFrom(const FakeStunServer& server) {
  ReportOptions options;
  options.servers = {server.name()};
  options.window = std::chrono::milliseconds(600);  // loopback answers in microseconds
  return runReport(options);
}

TEST(ReportRun, EachNatBehaviourOfTheFakeServer) {
  struct Case {
    const char* what;
    Behaviour behaviour;
    std::optional<bool> nat;
    zelvo::Behaviour mapping, filtering;
    RunOutcome verdict;
  };
  using B = zelvo::Behaviour;
  const Case cases[] = {
      {"no NAT", Behaviour(), false, B::EndpointIndependent, B::EndpointIndependent,
       RunOutcome::OpenInternet},
      {"full cone", Behaviour().mapsTo(kPublic), true, B::EndpointIndependent,
       B::EndpointIndependent, RunOutcome::FullCone},
      {"restricted", Behaviour().mapsTo(kPublic).filters({Source::OtherAddress, Source::OtherBoth}),
       true, B::EndpointIndependent, B::AddressDependent, RunOutcome::RestrictedCone},
      {"port-restricted",
       Behaviour().mapsTo(kPublic).filters(
           {Source::OtherAddress, Source::OtherBoth, Source::OtherPort}),
       true, B::EndpointIndependent, B::AddressAndPortDependent, RunOutcome::PortRestrictedCone},
      {"stateful firewall, no NAT",
       Behaviour().filters({Source::OtherAddress, Source::OtherBoth, Source::OtherPort}), false,
       B::EndpointIndependent, B::AddressAndPortDependent, RunOutcome::OpenInternet},
      // Ignores CHANGE-REQUEST: answers come from the primary, which proves nothing.
      {"wrong source", Behaviour().mapsTo(kPublic).ignoresChangeRequests(), true,
       B::EndpointIndependent, B::Unknown, RunOutcome::PortRestrictedCone},
      // Drops every change request, though its other address answers plain ones: the mapping
      // socket's own change requests, let in by the NAT, fall silent too.
      {"drops change requests, full cone", Behaviour().mapsTo(kPublic).dropsChangeRequests(), true,
       B::EndpointIndependent, B::Unknown, RunOutcome::PortRestrictedCone},
      {"drops change requests, no NAT", Behaviour().dropsChangeRequests(), false,
       B::EndpointIndependent, B::Unknown, RunOutcome::OpenInternet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeStunServer server(rfc3489(c.behaviour));
    const Report report = reportFrom(server);
    EXPECT_EQ(report.outcome, c.verdict);
    EXPECT_EQ(report.nat, c.nat);
    EXPECT_EQ(report.mapping.behaviour, c.mapping) << test::english(report.mapping.reason);
    EXPECT_EQ(report.filtering.behaviour, c.filtering) << test::english(report.filtering.reason);
    ASSERT_EQ(report.servers.size(), 1u);
    EXPECT_EQ(report.servers[0].alternate, server.address(Source::OtherBoth));
    if (c.filtering == B::Unknown) {
      const std::string reason = test::english(report.filtering.reason);
      EXPECT_TRUE(reason.find("ignores CHANGE-REQUEST") != std::string::npos ||
                  reason.find("ignores change requests") != std::string::npos)
          << reason;
      ASSERT_FALSE(stunReasons(report).empty());
    }
  }
}

TEST(ReportRun, DependentMappingGivesThePortSequence) {
  FakeStunServer server(
      rfc3489(Behaviour()
                  .mapsTo(Source::Primary, {kPublic.address, 1000})
                  .mapsTo(Source::OtherAddress, {kPublic.address, 1001})
                  .mapsTo(Source::OtherBoth, {kPublic.address, 1002})
                  .mapsTo(Source::OtherPort, {kPublic.address, 1003})
                  .filters({Source::OtherAddress, Source::OtherBoth, Source::OtherPort})));
  const Report report = reportFrom(server);
  EXPECT_EQ(report.outcome, RunOutcome::Symmetric);
  EXPECT_EQ(report.mapping.behaviour, zelvo::Behaviour::AddressAndPortDependent);
  // In the order the mapping group's requests left: A1:P1, A2:P1, A2:P2, A1:P2.
  EXPECT_EQ(report.portSequence, (std::vector<std::uint16_t>{1000, 1001, 1002, 1003}));
  EXPECT_EQ(report.portPredictable, std::optional<bool>(true));
  EXPECT_EQ(report.portSamples, 4u);
  EXPECT_EQ(report.portPreservation, std::optional<bool>(false));
  // The NAT's port filter alone would drop the other socket's probe: silence proves nothing.
  EXPECT_EQ(report.hairpinning, std::nullopt);
  EXPECT_NE(std::find_if(
                report.reasons.begin(), report.reasons.end(),
                [](const Message& r) { return r.id() == MessageId::HairpinSilenceProvesNothing; }),
            report.reasons.end());
}

// The route toward the primary decides whether a VPN carries the run: asked once, for the
// primary's own endpoint; an interface that cannot be told is a reason, not a guess.
TEST(ReportRun, TheTunnelTheRouteToThePrimaryLeavesBy) {
  struct Case {
    const char* what;
    Result<NetworkInterface> link;
    std::optional<std::string> tunnel;
    bool reason;
  };
  const Case cases[] = {
      {"a tun device", NetworkInterface{"tun0", "", 0, false}, "tun0", false},
      {"a WireGuard adapter", NetworkInterface{"Office", "WireGuard Tunnel", 53, false}, "Office",
       false},
      {"the LAN", NetworkInterface{"eth0", "", 0, false}, std::nullopt, false},
      {"not told", Error("getifaddrs: out of memory"), std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeStunServer server(rfc3489(Behaviour().mapsTo(kPublic)));
    ReportOptions options;
    options.servers = {server.name()};
    options.window = std::chrono::milliseconds(600);
    std::vector<Endpoint> asked;
    options.routeInterface = [&](const Endpoint& to) {
      asked.push_back(to);
      return c.link;
    };
    const Report report = runReport(options);
    EXPECT_EQ(report.outcome, RunOutcome::FullCone);
    EXPECT_EQ(asked, std::vector<Endpoint>{server.address(Source::Primary)});
    EXPECT_EQ(report.tunnel, c.tunnel);
    const std::vector<std::string> reasons = stunReasons(report);
    const bool said = std::any_of(reasons.begin(), reasons.end(), [](const std::string& r) {
      return r ==
             "VPN tunnel: could not tell which interface the route to the server leaves by: "
             "getifaddrs: out of memory";
    });
    EXPECT_EQ(said, c.reason);
  }
}

// Every group has a socket of its own, and the filtering one has sent to the primary only: a
// change request that left any other socket would have opened the NAT for its own answer. The
// mapping socket asks the same change requests as a control on the server, where it has opened
// the NAT toward every endpoint the answers come from.
TEST(ReportRun, GroupsRunOnFreshSocketsAndFilteringContactsOnlyThePrimary) {
  FakeStunServer server(rfc3489(Behaviour()));
  const Report report = reportFrom(server);
  ASSERT_EQ(report.outcome, RunOutcome::OpenInternet);
  EXPECT_EQ(report.hairpinning, std::optional<bool>(true));  // loopback always hairpins

  std::map<std::string, std::set<Source>> destinations;
  std::set<std::string> changing;
  for (const ReceivedRequest& r : server.requests()) {
    destinations[r.client.text()].insert(r.at);
    if (r.changeIP || r.changePort)
      changing.insert(r.client.text());
  }
  EXPECT_EQ(destinations.size(), 4u);  // discovery, mapping, hairpin partner, filtering
  // An open host has every answer before the pacer lets the mapping socket's controls leave, and
  // the run ends there, so they may not have left at all: only the filtering socket must have.
  changing.erase(report.local->text());
  ASSERT_EQ(changing.size(), 1u);
  EXPECT_EQ(destinations[*changing.begin()], std::set<Source>{Source::Primary});
  EXPECT_EQ(destinations[report.local->text()],
            (std::set<Source>{Source::Primary, Source::OtherAddress, Source::OtherBoth,
                              Source::OtherPort}));
}

// Through a proxy's relay hairpinning and TCP would describe the proxy, not the local network:
// told so up front, the report sends no hairpin probe (no partner socket asks the server) and
// makes no TCP connection, and its last reasons say why, whatever --no-tcp left of the TCP one.
TEST(ReportRun, ThroughAProxyNoHairpinProbeLeavesAndTheReasonsSayWhy) {
  for (const bool tcp : {true, false}) {
    SCOPED_TRACE(tcp ? "TCP asked for" : "--no-tcp");
    FakeStunServer server(rfc3489(Behaviour()));
    ReportOptions options;
    options.servers = {server.name()};
    options.window = std::chrono::milliseconds(600);
    options.throughProxy = true;
    options.tcp = tcp;
    const Report report = runReport(options);
    ASSERT_EQ(report.outcome, RunOutcome::OpenInternet);
    EXPECT_EQ(report.hairpinning, std::nullopt);  // loopback would hairpin
    EXPECT_FALSE(report.tcp.measured);
    std::set<std::string> sockets;
    for (const ReceivedRequest& r : server.requests())
      sockets.insert(r.client.text());
    EXPECT_EQ(sockets.size(), 3u);  // discovery, mapping, filtering
    std::vector<MessageId> last;
    for (const Message& r : report.reasons) {
      if (r.id() == MessageId::HairpinThroughProxy || r.id() == MessageId::TcpThroughProxy ||
          !last.empty())
        last.push_back(r.id());
    }
    std::vector<MessageId> expected{MessageId::HairpinThroughProxy};
    if (tcp)
      expected.push_back(MessageId::TcpThroughProxy);
    EXPECT_EQ(last, expected);
  }
}

// A server whose other address never answers: its silence must not pass for a filtering NAT.
TEST(ReportRun, SilentAlternateLeavesMappingAndFilteringUnknown) {
  const Responder honest =
      rfc3489(Behaviour().mapsTo(kPublic).filters({Source::OtherAddress, Source::OtherBoth}));
  FakeStunServer server([honest](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    if (r.at == Source::OtherAddress || r.at == Source::OtherBoth)
      return {};
    return honest(r);
  });
  const Report report = reportFrom(server);
  EXPECT_EQ(report.mapping.behaviour, zelvo::Behaviour::Unknown);
  EXPECT_NE(test::english(report.mapping.reason).find("did not answer"), std::string::npos);
  EXPECT_EQ(report.filtering.behaviour, zelvo::Behaviour::Unknown);
  EXPECT_NE(test::english(report.filtering.reason).find("never answered"), std::string::npos);
}

// Answered from the right socket, but RESPONSE-ORIGIN says otherwise: something rewrote it.
TEST(ReportRun, ResponseOriginThatDisagreesMakesFilteringUnknown) {
  FakeStunServer server([](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    const int bits = static_cast<int>(r.at) ^ (r.changeIP ? 2 : 0) ^ (r.changePort ? 1 : 0);
    const auto from = static_cast<Source>(bits);
    test::Bytes bytes =
        test::message(0x0101, r.id,
                      {test::attribute(kAttrXorMappedAddress, test::xorMappedValue(kPublic, r.id)),
                       test::attribute(kAttrOtherAddress, test::mappedValue(r.server[3])),
                       test::attribute(kAttrResponseOrigin, test::mappedValue(r.server[0]))});
    return {{from, bytes}};
  });
  const Report report = reportFrom(server);
  EXPECT_EQ(report.filtering.behaviour, zelvo::Behaviour::Unknown);
  EXPECT_NE(test::english(report.filtering.reason).find("RESPONSE-ORIGIN"), std::string::npos);
}

// A refusal of the change requests came back through the NAT, from where the request went: the
// server said no, which is no sign of a filtering NAT.
TEST(ReportRun, ChangeRequestsRefusedLeaveFilteringUnknown) {
  const Responder honest = rfc3489(Behaviour().mapsTo(kPublic));
  FakeStunServer server([honest](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    if (!r.changeIP && !r.changePort)
      return honest(r);
    const test::Bytes code = {0, 0, 4, 20, 'U', 'n', 'k', 'n', 'o', 'w', 'n', '!'};
    return {{r.at, test::message(0x0111, r.id, {test::attribute(0x0009, code)})}};
  });
  const Report report = reportFrom(server);
  EXPECT_EQ(report.filtering.behaviour, zelvo::Behaviour::Unknown);
  EXPECT_NE(test::english(report.filtering.reason)
                .find("refused the change-IP-and-port request (error response "
                      "420 from " +
                      server.primary().text()),
            std::string::npos)
      << test::english(report.filtering.reason);
  EXPECT_EQ(report.mapping.behaviour, zelvo::Behaviour::EndpointIndependent);
}

// One server that names no other address: neither mapping nor filtering can be tested, and the
// reasons say why, so the cautious verdict does not stand alone.
TEST(ReportRun, ServerWithoutOtherAddressSaysWhatItCouldNotTest) {
  FakeStunServer server(rfc3489(Behaviour().mapsTo(kPublic).namesAlternate(test::Alternate::None)));
  const Report report = reportFrom(server);
  EXPECT_EQ(report.outcome, RunOutcome::PortRestrictedCone);
  EXPECT_EQ(report.mapping.behaviour, zelvo::Behaviour::Unknown);
  EXPECT_EQ(report.filtering.behaviour, zelvo::Behaviour::Unknown);
  EXPECT_EQ(verdictBound(report.outcome, report.mapping.behaviour, report.filtering.behaviour),
            VerdictBound::AtLeastUnlessSymmetric);
  const std::vector<std::string> reasons = stunReasons(report);
  const auto has = [&](const std::string& text) {
    return std::any_of(reasons.begin(), reasons.end(),
                       [&](const std::string& r) { return r.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(has("filtering: the primary server names no other address")) << reasons.size();
  EXPECT_TRUE(has("mapping: the primary server names no other address"));
  EXPECT_TRUE(has("there is no second server"));
}

// Everything read from the network is hostile: junk, an oversize datagram, a stranger's response
// and an error response with another ID come first, on every socket, and change nothing.
TEST(ReportRun, JunkBeforeEveryAnswerIsDropped) {
  const Responder honest = rfc3489(Behaviour());
  FakeStunServer server([honest](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    TransactionId other = r.id;
    other[0] ^= 0xFF;
    std::vector<ScriptedReply> replies = {
        {Source::Primary, test::Bytes{'n', 'o', 't', ' ', 's', 't', 'u', 'n'}},
        {Source::Primary, test::Bytes(2000, 0x01)},
        {Source::Primary, test::message(0x0101, other,
                                        {test::attribute(kAttrXorMappedAddress,
                                                         test::xorMappedValue(kPublic, other))})},
        {Source::Primary, test::message(0x0111, other, {})},
    };
    for (ScriptedReply& reply : honest(r))
      replies.push_back(std::move(reply));
    return replies;
  });
  const Report report = reportFrom(server);
  EXPECT_EQ(report.outcome, RunOutcome::OpenInternet);
  EXPECT_EQ(report.mapping.behaviour, zelvo::Behaviour::EndpointIndependent);
  EXPECT_EQ(report.filtering.behaviour, zelvo::Behaviour::EndpointIndependent);
  EXPECT_TRUE(stunReasons(report).empty());
  EXPECT_FALSE(report.router);
  ASSERT_EQ(report.reasons.size(), 1u);
  EXPECT_EQ(report.reasons[0].id(), MessageId::ReasonRouterOff);
}

// The mapping socket's request to the primary goes unanswered, every other is answered: UDP is
// not blocked, but no verdict rests on anything.
TEST(ReportRun, PrimarySilentToTheMappingSocketAloneIsNotBlockedUdp) {
  const Responder honest = rfc3489(Behaviour().mapsTo(kPublic));
  // The second transaction at the primary is the mapping socket's (after discovery's): the groups
  // leave in order, and the mapping group's request to the primary is the first of them.
  auto ids = std::make_shared<std::vector<TransactionId>>();
  FakeStunServer server([honest, ids](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    if (r.at == Source::Primary && !r.changeIP && !r.changePort &&
        std::find(ids->begin(), ids->end(), r.id) == ids->end()) {
      ids->push_back(r.id);
    }
    if (ids->size() >= 2 && r.id == (*ids)[1])
      return {};
    return honest(r);
  });
  const Report report = reportFrom(server);
  EXPECT_EQ(report.outcome, RunOutcome::NoServerReachable);
  const std::vector<std::string> reasons = stunReasons(report);
  EXPECT_TRUE(std::any_of(reasons.begin(), reasons.end(), [](const std::string& r) {
    return r.find("UDP is not blocked") != std::string::npos;
  }));
}

TEST(ReportRun, NoServerAndBlockedUdp) {
  FakeStunServer silent(test::never());
  ReportOptions options;
  options.servers = {silent.name()};
  options.window = std::chrono::milliseconds(300);
  const Report none = runReport(options);
  EXPECT_EQ(none.outcome, RunOutcome::NoServerReachable);
  EXPECT_EQ(stunReasons(none), std::vector<std::string>{"no STUN server answered"});

  FakeStunServer once(rfc3489(Behaviour().mapsTo(kPublic).answersOnly(1)));
  options.servers = {once.name()};
  const Report blocked = runReport(options);
  EXPECT_EQ(blocked.outcome, RunOutcome::UdpBlocked);
  EXPECT_FALSE(blocked.nat);
  EXPECT_FALSE(stunReasons(blocked).empty());
}

// The first copy of every request is lost: the round trip counts from the copy that was answered,
// not from the first (250 ms earlier).
TEST(CheckServers, RoundTripCountsFromTheAnsweredCopy) {
  const Responder honest = rfc3489(Behaviour());
  auto seen = std::make_shared<std::set<TransactionId>>();
  FakeStunServer server([honest, seen](const ReceivedRequest& r) -> std::vector<ScriptedReply> {
    if (seen->insert(r.id).second)
      return {};
    return honest(r);
  });
  ReportOptions options;
  options.servers = {server.name()};
  options.window = std::chrono::milliseconds(600);
  const ServerChecks checks = checkServers(options);
  ASSERT_EQ(checks.servers.size(), 1u);
  ASSERT_TRUE(checks.servers[0].roundTrip);
  EXPECT_LT(*checks.servers[0].roundTrip, std::chrono::milliseconds(200));
}

TEST(ReportRun, ASilentResolverEndsTheReportWithinOneWindowAndIsItsReason) {
  test::FakeResolver resolver;
  resolver.set("stun.example:3478", kPublic, /*released=*/false);
  ReportOptions options;
  options.servers = {"stun.example:3478"};
  options.window = std::chrono::milliseconds(300);
  options.lookup = resolver.lookup();
  const auto began = Clock::now();
  const Report report = runReport(options);
  EXPECT_LT(Clock::now() - began, std::chrono::seconds(5));
  EXPECT_EQ(report.outcome, RunOutcome::NoServerReachable);
  const std::vector<std::string> reasons = stunReasons(report);
  ASSERT_EQ(reasons.size(), 1u);
  if (test::hostIsOffline()) {
    EXPECT_EQ(reasons[0].rfind("no network: ", 0), 0u) << reasons[0];
  } else {
    EXPECT_EQ(reasons[0],
              "name resolution timed out: the resolver gave no answer within 0.3 s for 1 of 1 "
              "names");
  }
  // The console writes it to stderr as well, as the classic run does.
  ASSERT_TRUE(report.noServer);
  EXPECT_TRUE(noServerWarning(report.noServer));
  resolver.release("stun.example:3478");
  options.lookup = nullptr;  // the test's own hold on the resolver
  EXPECT_TRUE(resolver.waitUntilUnused(std::chrono::seconds(20)));
}

TEST(CheckServers, ASilentResolverIsSaidOnceAsTheReport) {
  test::FakeResolver resolver;
  resolver.set("stun.example:3478", kPublic, /*released=*/false);
  ServerCheckOptions options;
  options.servers = {"stun.example:3478"};
  options.window = std::chrono::milliseconds(300);
  options.lookup = resolver.lookup();
  options.localAddresses = [] { return Result<std::vector<IpAddress>>(std::vector<IpAddress>{}); };
  const ServerChecks checks = checkServers(options);
  ASSERT_EQ(checks.servers.size(), 1u);
  EXPECT_FALSE(checks.servers[0].reachable);
  ASSERT_TRUE(checks.noServer);
  EXPECT_EQ(checks.noServer->cause,
            test::hostIsOffline() ? NoServerCause::NoNetwork : NoServerCause::ResolutionTimedOut);
  EXPECT_TRUE(noServerWarning(checks.noServer));
  resolver.release("stun.example:3478");
  options.lookup = nullptr;  // the test's own hold on the resolver
  EXPECT_TRUE(resolver.waitUntilUnused(std::chrono::seconds(20)));
}

TEST(CheckServers, ChangeRequestsAnsweredRightWrongOrNotAtAll) {
  FakeStunServer honest(rfc3489(Behaviour()));
  FakeStunServer ignoring(rfc3489(Behaviour().ignoresChangeRequests()));
  FakeStunServer filtered(
      rfc3489(Behaviour().filters({Source::OtherAddress, Source::OtherBoth, Source::OtherPort})));
  FakeStunServer silent(test::never());
  ReportOptions options;
  options.servers = {honest.name(), ignoring.name(), filtered.name(), silent.name()};
  options.window = std::chrono::milliseconds(500);
  const ServerChecks checks = checkServers(options);
  ASSERT_FALSE(checks.failure);
  ASSERT_EQ(checks.servers.size(), 4u);
  struct Want {
    bool reachable;
    std::optional<bool> changeIp, changePort;
  };
  const Want wants[] = {{true, true, true},
                        {true, false, false},
                        {true, std::nullopt, std::nullopt},
                        {false, std::nullopt, std::nullopt}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(checks.servers[i].name);
    EXPECT_EQ(checks.servers[i].reachable, wants[i].reachable);
    EXPECT_EQ(checks.servers[i].changeIp, wants[i].changeIp);
    EXPECT_EQ(checks.servers[i].changePort, wants[i].changePort);
    EXPECT_EQ(checks.servers[i].roundTrip.has_value(), wants[i].reachable);
  }
  EXPECT_EQ(checks.servers[0].alternate, honest.address(Source::OtherBoth));
}

}  // namespace
}  // namespace zelvo
